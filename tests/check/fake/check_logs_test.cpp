// The drivers' compile and link log forms, translated into findings on the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sets/driver_logs.h"
#include "sets/findings.h"
#include "sets/glsl_text.h"

// Shared by the tests in this file. Tests clear it before their first translation, since one that
// stopped early could have left findings behind.
static Findings findings;

// Returns the printed lines and empties the list, so a second call without a new translation
// returns nothing.
static std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (const Finding& finding : findings)
        lines.push_back(FindingLine(finding));
    // Lets a test translate a second log straight after this call and see the findings of that log
    // alone.
    findings.clear();
    return lines;
}

// compiled settles the severity where the log line names none: the two unknown forms become an
// error when it is false and a warning when it is true.
struct LogCase {
    const char* form;
    const char* log;
    bool compiled;
    const char* finding;
};

// One-line sources, so that each case's column is on the line it names
static const char SOURCE[] = "#version 330\n"
                             "void main()\n"
                             "{\n"
                             "    gl_Position = vec4(x, 0.0, 0.0, 1.0);\n"
                             "\tfloat  a = /* gap */ b;  // tail\n"
                             "}\n"
                             "\t\t\tc = d;\n"
                             "        \n";

TEST(CompileLogForms, EachFormGivesFileLineAndColumnWhereTheDriverGivesThem)
{
    const LogCase cases[] = {
        // Mesa counts columns with a run of blanks as one: 4 spaces then "gl_Position = vec4(" put x at 24
        {"Mesa", "0:4(21): error: `x' undeclared\n", false, "dir/tfvs.fx:4:24: error: `x' undeclared"},
        {"Mesa, blanks and a comment between", "0:5(12): error: `b' undeclared\n", false,
         "dir/tfvs.fx:5:23: error: `b' undeclared"},
        {"Mesa warning", "0:4(2): warning: something odd\n", true, "dir/tfvs.fx:4:5: warning: something odd"},
        {"Mesa preprocessor", "0:1(10): preprocessor error: bad directive\n", false,
         "dir/tfvs.fx:1:10: error: preprocessor: bad directive"},
        {"Mesa, a column past the line", "0:3(40): error: at the end\n", false, "dir/tfvs.fx:3:40: error: at the end"},
        {"ERROR: 0:LINE:", "ERROR: 0:12: 'foo' : undeclared identifier\n", false,
         "dir/tfvs.fx:12: error: 'foo' : undeclared identifier"},
        {"WARNING: 0:LINE:", "WARNING: 0:7: extension not supported\n", true,
         "dir/tfvs.fx:7: warning: extension not supported"},
        {"0(LINE) : error CNNNN:", "0(139) : error C1008: undefined variable \"nextpso\"\n", false,
         "dir/tfvs.fx:139: error: C1008: undefined variable \"nextpso\""},
        {"0(LINE) : warning CNNNN:", "0(3) : warning C7022: unrecognized profile specifier\n", true,
         "dir/tfvs.fx:3: warning: C7022: unrecognized profile specifier"},
        {"unknown, failed", "Internal compiler failure\n", false, "dir/tfvs.fx: error: Internal compiler failure"},
        {"unknown, compiled", "Vertex shader compiled with notes\n", true,
         "dir/tfvs.fx: warning: Vertex shader compiled with notes"},
        {"CR LF", "0:4(21): error: `x' undeclared\r\n", false, "dir/tfvs.fx:4:24: error: `x' undeclared"},
        // Three tabs are one column to Mesa and three to an editor
        {"Mesa, several tabs", "0:7(6): error: `d' undeclared\n", false, "dir/tfvs.fx:7:8: error: `d' undeclared"},
        // The end of a line of blanks, where the file ends without its closing brace
        {"Mesa, a line of blanks", "0:8(2): error: syntax error, unexpected end of file\n", false,
         "dir/tfvs.fx:8:9: error: syntax error, unexpected end of file"},
    };
    for (const LogCase& log_case : cases) {
        findings.clear();
        TranslateCompileLog(&findings, "dir/tfvs.fx", SOURCE, log_case.log, log_case.compiled);
        // Compares with a list of exactly one line, so a carriage return left in the message or an
        // extra finding fails the case.
        EXPECT_EQ(Lines(), std::vector<std::string>{log_case.finding}) << log_case.form;
    }
}

TEST(CompileLogForms, EveryLineIsAFindingAndBlankLinesAreNone)
{
    findings.clear();
    // The failed compile does not raise the second line to an error: a severity in the log is
    // kept, and only "three", which has none, takes it from the result.
    TranslateCompileLog(&findings, "d/renderfs.fx", SOURCE, "0:4(2): error: one\n\n0:5(1): warning: two\nthree\n",
                        false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"d/renderfs.fx:4:5: error: one", "d/renderfs.fx:5:1: warning: two",
                                                 "d/renderfs.fx: error: three"}));
}

TEST(CompileLogForms, LineNumbersAreTheFilesOwnWithCrLf)
{
    // The column is found on the right line however the lines end
    const char crlf_source[] = "#version 330\r\nvoid main()\r\n{\r\n    gl_Position = vec4(x);\r\n}\r\n";
    findings.clear();
    TranslateCompileLog(&findings, "d/tfvs.fx", crlf_source, "0:4(21): error: `x' undeclared\n", false);
    EXPECT_EQ(Lines(), std::vector<std::string>{"d/tfvs.fx:4:24: error: `x' undeclared"});
}

TEST(LinkLogForms, EachMessageNamesTheProgramAndItsFiles)
{
    // Five messages become three findings. The run-together pair has to be split before duplicates
    // are dropped, or the two would not be seen as the same. No linked files are passed, so each
    // finding goes on the directory.
    findings.clear();
    // Mesa runs messages together without a line break
    TranslateLinkLog(&findings, "d", "render_prog (d/rendervs.fx, d/renderfs.fx) link",
                     "error: linking with uncompiled shadererror: linking with uncompiled shader\n"
                     "warning: `g_colour' not written\n.\nwarning: `g_colour' not written\n.\nsome other line\n",
                     false);
    // Each message once, its closing full stop on its own line joined to it
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "d: error: render_prog (d/rendervs.fx, d/renderfs.fx) link: linking with uncompiled shader",
                           "d: warning: render_prog (d/rendervs.fx, d/renderfs.fx) link: `g_colour' not written.",
                           "d: error: render_prog (d/rendervs.fx, d/renderfs.fx) link: some other line"}));
}

TEST(CompileLogForms, AFileWithoutVersionIsOneFindingOnLineOne)
{
    const char no_version[] = "// draw colour\nin vec3 g_colour;\nout vec4 colour;\nvoid main() { colour = vec4(g_colour, 1.0); }\n";
    findings.clear();
    TranslateCompileLog(&findings, "d/renderfs.fx", no_version,
                        "0:2(1): error: syntax error, unexpected IN_TOK\n0:3(1): error: syntax error, unexpected OUT_TOK\n",
                        false);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Checks just the start, so the advice after it can be reworded.
    EXPECT_EQ(lines[0].rfind("d/renderfs.fx:1: error: no #version line", 0), 0u) << lines[0];
    // With the line, after a byte-order mark and a comment, the log is the log
    const char with_version[] = "\xEF\xBB\xBF// draw colour\n  #version 330\nout vec4 colour;\nvoid main() { colour = x; }\n";
    TranslateCompileLog(&findings, "d/renderfs.fx", with_version, "0:4(24): error: `x' undeclared\n", false);
    EXPECT_EQ(Lines(), std::vector<std::string>{"d/renderfs.fx:4:24: error: `x' undeclared"});
}

TEST(CompileLogForms, AStageWithoutVersionThatCompiledKeepsItsOwnLog)
{
    // GLSL 1.10 without in or out compiles: its log is its own, and no error is made of it
    const char no_version[] = "// old style\nvarying vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";
    // The same lack of a #version line, but the stage compiled, so the driver's warning is passed
    // on at its own place and nothing is added.
    findings.clear();
    TranslateCompileLog(&findings, "d/renderfs.fx", no_version, "0:3(15): warning: `tint' used before written\n",
                        true);
    EXPECT_EQ(Lines(), std::vector<std::string>{"d/renderfs.fx:3:15: warning: `tint' used before written"});
    findings.clear();
    // With nothing in the log either, there is no finding: the missing line alone is not reported
    // for a stage that compiled.
    TranslateCompileLog(&findings, "d/renderfs.fx", no_version, "", true);
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST(LinkLogForms, AMessageNamingAVariableGoesOnItsDeclaration)
{
    // v_colour is declared in both texts, as an output of each, and v_color only in the geometry
    // text. The names differ by one letter, so a search has to match whole identifiers.
    const char vertex[] = "#version 330\nout vec3 v_colour;\nuniform Light { vec4 tint; };\nvoid main() {}\n";
    const char geometry[] = "#version 330\nlayout(points) in;\n\tin vec3 v_color[];\nout vec3 v_colour;\n";
    std::vector<LinkedFile> files = {{"d/rendervs.fx", "vertex", vertex}, {"d/rendergs.fx", "geometry", geometry}};
    findings.clear();
    // The first message names two stages, but v_color is declared in the geometry text, at 3:10.
    // The second goes to the vertex file because it says vertex shader, though the geometry text
    // declares v_colour too. Light is found as a block name, at 3:9, without a stage in the
    // message. The last names no variable and stays on the directory.
    TranslateLinkLog(&findings, "d", "render_prog link",
                     "warning: geometry shader varying v_color not written by vertex shader\n.\n"
                     "error: vertex shader output `v_colour' mismatch\n"
                     "error: uniform block Light differs\n"
                     "error: linking with uncompiled/unspecialized shader\n",
                     false, files);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "d/rendergs.fx:3:10: warning: render_prog link: geometry shader varying v_color not written "
                           "by vertex shader.",
                           "d/rendervs.fx:2:10: error: render_prog link: vertex shader output `v_colour' mismatch",
                           "d/rendervs.fx:3:9: error: render_prog link: uniform block Light differs",
                           "d: error: render_prog link: linking with uncompiled/unspecialized shader"}));
}

TEST(TextOut, TheJsonGetsUtf8AndTheTerminalNoControlCharacter)
{
    // A raw 0xFF, a Latin-1 0xFC, a cut-off sequence and an overlong slash
    EXPECT_EQ(ValidUtf8("k \xFF dir \xFC \xC3"), "k \xEF\xBF\xBD dir \xEF\xBF\xBD \xEF\xBF\xBD");
    // An overlong form is refused byte by byte, so its two bytes give two replacement characters
    // and never a slash.
    EXPECT_EQ(ValidUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Valid sequences of two, three and four bytes come out as they went in.
    EXPECT_EQ(ValidUtf8("k dir \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"), "k dir \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80");
    // An #error line's escape sequence, a tab, an 8-bit CSI and a stray byte
    EXPECT_EQ(ShownOnTerminal("#error \x1B[2Jgone\there \xC2\x9B" "1m \xFF \xC3\xBC"),
              "#error \\x1B[2Jgone\\there \\u009B1m \\xFF \xC3\xBC");
}

TEST(GeometryOutputs, EachVertexCarriesItsOutputsComponents)
{
    // Holds what must not be counted: the input v_colour, the layout line that ends in out without
    // a name, and an output inside a comment. The flat before out must not hide g_size.
    const char geometry[] = "#version 330\nlayout(points) in;\nlayout(triangle_strip, max_vertices = 1024) out;\n"
                            "in vec3 v_colour[];\nout vec3 g_colour;\nflat out float g_size[2];\n"
                            "// out vec4 unused;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n";
    std::string names;
    // gl_Position counts 4 though it is not declared, g_colour 3 as a vec3, and g_size 2 as an
    // array of two floats, 9 in all.
    EXPECT_EQ(VertexOutputComponents(geometry, &names), 4 + 3 + 2);
    EXPECT_EQ(names, "gl_Position, g_colour, g_size");
}
