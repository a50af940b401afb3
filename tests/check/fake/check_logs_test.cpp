// The drivers' compile and link log forms, translated into findings on the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sets/driver_logs.h"
#include "sets/findings.h"
#include "sets/glsl_text.h"

// Shared by the tests below: a translation appends to it and Lines() empties it. Most tests clear
// it first, so that one which stopped early cannot leave its findings to the next.
static Findings findings;

// Formats the findings and takes them out, so a second call returns an empty list. Some tests rely
// on this and translate a second log without clearing in between.
static std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (const Finding& finding : findings)
        lines.push_back(FindingLine(finding));
    findings.clear();
    return lines;
}

// One log of one message, and the single line it must become.
struct LogCase {
    const char* form;
    const char* log;
    // Whether the driver accepted the shader. It decides the kind of a message that names none
    // itself: an unknown form is an error after a failed compile and a warning after a good one.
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

// A message's line and column are the driver's, and the finding's must be an editor's. The source
// is needed for that, since the driver's column can be turned into the editor's only by walking
// the line it names.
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
        // Keeps a failed case from adding its findings to the next.
        findings.clear();
        TranslateCompileLog(&findings, "dir/tfvs.fx", SOURCE, log_case.log, log_case.compiled);
        // Compared as a list of one, so a message split in two or reported twice fails as well.
        EXPECT_EQ(Lines(), std::vector<std::string>{log_case.finding}) << log_case.form;
    }
}

// Lines of different forms may stand in one log, and each is read by its own form.
TEST(CompileLogForms, EveryLineIsAFindingAndBlankLinesAreNone)
{
    findings.clear();
    // The compile failed, yet the second message stays a warning because it says so itself;
    // "three" has no form and takes its kind, error, from the failure.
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
    // The log's own line ends are plain here; the case with CR LF in the log stands in the table
    // above.
    TranslateCompileLog(&findings, "d/tfvs.fx", crlf_source, "0:4(21): error: `x' undeclared\n", false);
    EXPECT_EQ(Lines(), std::vector<std::string>{"d/tfvs.fx:4:24: error: `x' undeclared"});
}

// Without the files' texts there is no declaration to look up, so the messages stand on the
// directory, and the program's description, which names its files, goes into the text.
TEST(LinkLogForms, EachMessageNamesTheProgramAndItsFiles)
{
    // The log tries three things at once: a message that starts right after another's last letter
    // ("shadererror:"), repeats, and a full stop on a line of its own. The last line names no kind
    // and is an error because the link failed.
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
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 tests how the line starts; the advice after those words may change
    // without breaking the test.
    EXPECT_EQ(lines[0].rfind("d/renderfs.fx:1: error: no #version line", 0), 0u) << lines[0];
    // With the line, after a byte-order mark and a comment, the log is the log
    const char with_version[] = "\xEF\xBB\xBF// draw colour\n  #version 330\nout vec4 colour;\nvoid main() { colour = x; }\n";
    TranslateCompileLog(&findings, "d/renderfs.fx", with_version, "0:4(24): error: `x' undeclared\n", false);
    EXPECT_EQ(Lines(), std::vector<std::string>{"d/renderfs.fx:4:24: error: `x' undeclared"});
}

// A missing version line becomes an error only when the compile failed. Here it succeeded, so the
// same condition must neither replace the driver's warning nor add a finding.
TEST(CompileLogForms, AStageWithoutVersionThatCompiledKeepsItsOwnLog)
{
    // GLSL 1.10 without in or out compiles: its log is its own, and no error is made of it
    const char no_version[] = "// old style\nvarying vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";
    findings.clear();
    TranslateCompileLog(&findings, "d/renderfs.fx", no_version, "0:3(15): warning: `tint' used before written\n",
                        true);
    EXPECT_EQ(Lines(), std::vector<std::string>{"d/renderfs.fx:3:15: warning: `tint' used before written"});
    findings.clear();
    // With an empty log as well there is nothing to report, and the missing line alone gives no
    // finding.
    TranslateCompileLog(&findings, "d/renderfs.fx", no_version, "", true);
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// With the texts given, a message goes on the declaration of the name it holds, in the stage it
// speaks of, and falls back to the directory when it holds none, like the last one here.
TEST(LinkLogForms, AMessageNamingAVariableGoesOnItsDeclaration)
{
    // v_colour is declared in this stage and again in the geometry stage; the message speaks of
    // the vertex shader's output, so its finding stands here, at 2:10.
    const char vertex[] = "#version 330\nout vec3 v_colour;\nuniform Light { vec4 tint; };\nvoid main() {}\n";
    // v_color differs from v_colour by a letter, so a search that matched part of a name could
    // land on the wrong line. The tab before it counts as one column, which puts the name at 3:10.
    const char geometry[] = "#version 330\nlayout(points) in;\n\tin vec3 v_color[];\nout vec3 v_colour;\n";
    // Each entry is the path to print, the stage's name as the driver's messages write it, and the
    // text to search.
    std::vector<LinkedFile> files = {{"d/rendervs.fx", "vertex", vertex}, {"d/rendergs.fx", "geometry", geometry}};
    findings.clear();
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

// A compile log as Mesa (llvmpipe) wrote it for a text, and the findings it must give
struct PlacedCase {
    const char* what;
    const char* text;
    // May hold several messages; the findings below are in the order of the log.
    const char* log;
    std::vector<std::string> findings;
};

// Runs one case as a failed compile from an empty list and returns what it gave, so that the cases
// do not depend on each other's order.
static std::vector<std::string> CompiledFindings(const PlacedCase& placed)
{
    findings.clear();
    TranslateCompileLog(&findings, "d/tfvs.fx", placed.text, placed.log, false);
    return Lines();
}

// The body after each case's #version: "#line 3000" on line 6, "#line 20 7" on line 9
static const char LINE_DIRECTIVES[] = "in vec4 pos;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    gl_Position = pos;\n"
                                      "#line 3000\n"
                                      "    float a = 1.0;\n"
                                      "    gl_Position.x += b;\n"
                                      "#line 20 7\n"
                                      "    gl_Position.y += c;\n"
                                      "}\n";

TEST(CompileLogPlaces, LineDirectivesAreFollowedBackToTheFilesOwnLines)
{
    // Named strings, because the cases keep pointers into them; a temporary would be gone before
    // the loop reads its text.
    const std::string v330 = std::string("#version 330\n") + LINE_DIRECTIVES;
    const std::string v150 = std::string("#version 150\n") + LINE_DIRECTIVES;
    // Where the numbering cannot be undone with certainty, the finding keeps the message and gives
    // no line, as a wrong line would mislead more than none. A #line inside a comment is no
    // directive and leaves the numbering alone; one under #if 0 makes the checker give up the
    // driver's numbers for that text.
    const PlacedCase cases[] = {
        // From 3.30 on the line after #line N is N
        {"3.30", v330.c_str(), "0:3001(19): error: `b' undeclared\n0:20(19): error: `c' undeclared\n",
         {"d/tfvs.fx:8:22: error: `b' undeclared", "d/tfvs.fx:10:22: error: `c' undeclared"}},
        // Before 3.30 it is N + 1
        {"1.50", v150.c_str(), "0:3002(19): error: `b' undeclared\n0:21(19): error: `c' undeclared\n",
         {"d/tfvs.fx:8:22: error: `b' undeclared", "d/tfvs.fx:10:22: error: `c' undeclared"}},
        // GLSL ES numbers it N whatever its version
        {"ES 3.00",
         "#version 300 es\nin vec4 pos;\nvoid main()\n{\n#line 50\n    gl_Position = pos + b;\n}\n",
         "0:50(22): error: `b' undeclared\n0:50(16): error: operands to arithmetic operators must be numeric\n",
         {"d/tfvs.fx:6:25: error: `b' undeclared", "d/tfvs.fx:6:19: error: operands to arithmetic operators must be numeric"}},
        {"an #error at the end",
         "#version 330\n#line 3000\nvoid main()\n{\n    gl_Position = vec4(0.0);\n}\n#error stop here\n",
         "0:3004(1): preprocessor error: #error stop here\n",
         {"d/tfvs.fx:7:1: error: preprocessor: #error stop here"}},
        // #line 2 on line 4 numbers line 7 4 as well: the name the message quotes tells
        // them apart, and a message that quotes none is on neither
        {"two lines numbered 4",
         "#version 330\nin vec4 pos;\nfloat k = 1.0;\n#line 2\nvoid main()\n{\n    gl_Position = pos * q;\n}\n",
         "0:4(22): error: `q' undeclared\n0:4(16): error: operands to arithmetic operators must be numeric\n",
         {"d/tfvs.fx:7:25: error: `q' undeclared", "d/tfvs.fx: error: operands to arithmetic operators must be numeric"}},
        // A #line the checker cannot follow numbers nothing: only a quoted name that
        // stands on one line places a message
        {"#line of a macro",
         "#version 150\n#define N 40\n#line N\nin vec4 pos;\nvoid main()\n{\n    gl_Position = pos * q;\n}\n",
         "0:44(22): error: `q' undeclared\n0:44(16): error: operands to arithmetic operators must be numeric\n",
         {"d/tfvs.fx:7:25: error: `q' undeclared", "d/tfvs.fx: error: operands to arithmetic operators must be numeric"}},
        {"#line under #if 0",
         "#version 330\nin vec4 pos;\n#if 0\n#line 50\n#endif\nvoid main()\n{\n    gl_Position = pos + 1.0 +;\n}\n",
         "0:8(27): error: syntax error, unexpected ';'\n", {"d/tfvs.fx: error: syntax error, unexpected ';'"}},
        {"#line in a comment",
         "#version 330\nin vec4 pos;\n/*\n#line 50\n*/\nvoid main()\n{\n    gl_Position = pos + b;\n}\n",
         "0:8(22): error: `b' undeclared\n0:8(16): error: operands to arithmetic operators must be numeric\n",
         {"d/tfvs.fx:8:25: error: `b' undeclared", "d/tfvs.fx:8:19: error: operands to arithmetic operators must be numeric"}},
    };
    for (const PlacedCase& placed : cases)
        EXPECT_EQ(CompiledFindings(placed), placed.findings) << placed.what;
}

// Mesa writes 0:0(0) when it has no place to give. The checker then looks up what the message
// quotes and gives a place when the text leaves one choice.
TEST(CompileLogPlaces, AMessageWithoutALineGoesOnTheOneLineOfWhatItQuotes)
{
    // Two uses on one line still settle the line, and the first gives the column: colour at 3:17.
    // Two lines do not, so a name redeclared across lines, a block declared twice and a function
    // with two definitions get no line. The message on geometry inputs quotes no name at all, and
    // is placed by the fault it describes, an input block without brackets, at 4:4.
    const PlacedCase cases[] = {
        // On each function's definition, not its prototype (line 3) or its calls
        {"static recursion",
         "#version 330\nin vec4 pos;\nfloat Fold(float x);\nfloat Spin(float x)\n{\n    return Fold(x * 0.5);\n}\n"
         "float Fold(float x)\n{\n    return x > 1.0 ? Spin(x) : x;\n}\nvoid main()\n{\n"
         "    gl_Position = pos * Fold(2.0);\n}\n",
         "0:0(0): error: function `float Fold(float)' has static recursion\n"
         "0:0(0): error: function `float Spin(float)' has static recursion\n",
         {"d/tfvs.fx:8:7: error: function `float Fold(float)' has static recursion",
          "d/tfvs.fx:4:7: error: function `float Spin(float)' has static recursion"}},
        {"two overloads defined", "#version 330\nfloat Fold(float x)\n{\n    return Fold(x);\n}\nvec2 Fold(vec2 x) { return x; }\nfloat Fold(int x) { return 1.0; }\n",
         "0:0(0): error: function `float Fold(float)' has static recursion\n",
         {"d/tfvs.fx: error: function `float Fold(float)' has static recursion"}},
        // Each name on one line: the later of the two
        {"both outputs written",
         "#version 150\nvoid main()\n{\n    gl_FragColor = vec4(1.0);\n    gl_FragData[0] = vec4(0.5);\n}\n",
         "0:0(0): error: fragment shader writes to both `gl_FragColor' and `gl_FragData'\n",
         {"d/tfvs.fx:5:5: error: fragment shader writes to both `gl_FragColor' and `gl_FragData'"}},
        {"a geometry input block without [] or a name",
         "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nin Tint {\n    vec3 colour;\n};\n"
         "void main()\n{\n    gl_Position = gl_in[0].gl_Position;\n    EmitVertex();\n}\n",
         "0:0(0): error: geometry shader inputs must be arrays\n",
         {"d/tfvs.fx:4:4: error: geometry shader inputs must be arrays"}},
        // The bare gl_ name, which the text has once
        {"gl_PerVertex redeclared",
         "#version 150\nin vec4 pos;\nout gl_PerVertex {\n    vec4 gl_Position;\n    float gl_Spot;\n};\n"
         "void main()\n{\n    gl_Position = pos;\n}\n",
         "0:0(0): error: redeclaration of gl_PerVertex must be a subset of the built-in members of gl_PerVertex\n"
         "0:0(0): error: redeclaration of gl_PerVertex can only include built-in variables\n",
         {"d/tfvs.fx:3:5: error: redeclaration of gl_PerVertex must be a subset of the built-in members of gl_PerVertex",
          "d/tfvs.fx:3:5: error: redeclaration of gl_PerVertex can only include built-in variables"}},
        {"a member redeclared on one line",
         "#version 150\nin vec4 pos;\nout Tint { vec3 colour; vec3 colour; };\nvoid main()\n{\n    gl_Position = pos;\n}\n",
         "0:0(0): error: `colour' redeclared\n", {"d/tfvs.fx:3:17: error: `colour' redeclared"}},
        // On two lines, which the driver meant is a guess, and none is given
        {"a name redeclared across lines",
         "#version 150\nin vec4 pos;\nout vec3 colour;\nout Tint {\n    vec3 colour;\n};\n"
         "void main()\n{\n    gl_Position = pos;\n}\n",
         "0:0(0): error: `colour' redeclared\n", {"d/tfvs.fx: error: `colour' redeclared"}},
        // `out' is GLSL's word, Tint on two lines
        {"a block name taken",
         "#version 150\nin vec4 pos;\nout Tint {\n    vec3 colour;\n};\nout Tint {\n    vec3 shade;\n};\n"
         "void main()\n{\n    gl_Position = pos;\n}\n",
         "0:0(0): error: interface block `Tint' with type `out' already taken in the current scope\n",
         {"d/tfvs.fx: error: interface block `Tint' with type `out' already taken in the current scope"}},
    };
    for (const PlacedCase& placed : cases)
        EXPECT_EQ(CompiledFindings(placed), placed.findings) << placed.what;
}

// Mesa repeats the place and the word error on each candidate of a failed call, and marks the
// candidate by indenting it. Such lines are joined to the message before them, or one bad call to
// max would count as some twenty errors.
TEST(CompileLogForms, AMessagesFurtherLinesJoinItAndCountOnce)
{
    // The call to Pick stands at column 22 to Mesa and 25 in the file, and the call to max at 34
    // and 37: the four leading blanks count as one, so the columns on this line move by three.
    const char source[] = "#version 330\nin vec4 pos;\nfloat Pick(vec2 v) { return v.x; }\nvoid main()\n{\n"
                          "    gl_Position = pos * Pick(1.0) * max(pos);\n}\n";
    findings.clear();
    TranslateCompileLog(&findings, "d/tfvs.fx", source,
                        "0:6(22): error: no matching function for call to `Pick(float)'; candidates are:\n"
                        "0:6(22): error:    float Pick(vec2)\n"
                        "0:6(16): error: operands to arithmetic operators must be numeric\n"
                        "0:6(34): error: no matching function for call to `max(vec4)'; candidates are:\n"
                        "0:6(34): error:    float max(float, float)\n"
                        "0:6(34): error:    vec2 max(vec2, float)\n"
                        "0:6(34): error:    vec3 max(vec3, float)\n"
                        "0:6(34): error:    vec4 max(vec4, float)\n"
                        "0:6(34): error:    vec2 max(vec2, vec2)\n"
                        "0:6(34): error:    vec3 max(vec3, vec3)\n"
                        "0:6(34): error:    vec4 max(vec4, vec4)\n"
                        "0:6(34): error:    int max(int, int)\n"
                        "0:6(34): error:    ivec2 max(ivec2, int)\n"
                        "0:6(34): error:    ivec3 max(ivec3, int)\n"
                        "0:6(34): error:    ivec4 max(ivec4, int)\n"
                        "0:6(34): error:    ivec2 max(ivec2, ivec2)\n"
                        "0:6(34): error:    ivec3 max(ivec3, ivec3)\n"
                        "0:6(34): error:    ivec4 max(ivec4, ivec4)\n"
                        "0:6(34): error:    uint max(uint, uint)\n"
                        "0:6(34): error:    uvec2 max(uvec2, uint)\n"
                        "0:6(34): error:    uvec3 max(uvec3, uint)\n"
                        "0:6(34): error:    uvec4 max(uvec4, uint)\n"
                        "0:6(34): error:    uvec2 max(uvec2, uvec2)\n"
                        "0:6(34): error:    uvec3 max(uvec3, uvec3)\n"
                        "0:6(34): error:    uvec4 max(uvec4, uvec4)\n"
                        "0:6(16): error: operands to arithmetic operators must be numeric\n",
                        false);
    // The candidates follow the colon and are parted by semicolons. The message on operands comes
    // twice in the log and stays twice here: a compile log's repeats are kept, unlike a link
    // log's.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "d/tfvs.fx:6:25: error: no matching function for call to `Pick(float)'; candidates are: float Pick(vec2)",
                  "d/tfvs.fx:6:19: error: operands to arithmetic operators must be numeric",
                  "d/tfvs.fx:6:37: error: no matching function for call to `max(vec4)'; candidates are: float max(float, "
                  "float); vec2 max(vec2, float); vec3 max(vec3, float); vec4 max(vec4, float); vec2 max(vec2, vec2); "
                  "vec3 max(vec3, vec3); vec4 max(vec4, vec4); int max(int, int); ivec2 max(ivec2, int); ivec3 "
                  "max(ivec3, int); ivec4 max(ivec4, int); ivec2 max(ivec2, ivec2); ivec3 max(ivec3, ivec3); ivec4 "
                  "max(ivec4, ivec4); uint max(uint, uint); uvec2 max(uvec2, uint); uvec3 max(uvec3, uint); uvec4 "
                  "max(uvec4, uint); uvec2 max(uvec2, uvec2); uvec3 max(uvec3, uvec3); uvec4 max(uvec4, uvec4)",
                  "d/tfvs.fx:6:19: error: operands to arithmetic operators must be numeric"}));
    // An indented message at another place is a message of its own
    TranslateCompileLog(&findings, "d/tfvs.fx", source,
                        "0:6(22): error: no matching function for call to `Pick(float)'; candidates are:\n"
                        "0:6(16): error:    float Pick(vec2)\n",
                        false);
    // The indented line is at column 16 and the message before it at 22. Indentation alone does
    // not join them; the place must be the same too.
    EXPECT_EQ(Lines().size(), 2u);
}

// One link log over the texts of its stages, with the one finding it must give.
struct LinkCase {
    const char* what;
    // In the program's stage order, which matters where two files fit a message equally: the first
    // is taken.
    std::vector<LinkedFile> files;
    const char* log;
    const char* finding;
};

// The declaration must be found through old and new keywords, line breaks, structs and blocks. The
// other half of the table is what must not be taken for it: a parameter, a member of a built-in
// block in another stage, or a type the message quotes.
TEST(LinkLogForms, AVaryingIsFoundHoweverItIsDeclared)
{
    // Declares neither a nor shade, so in the cases that name them the finding must go to the
    // fragment stage, where they are inputs.
    const char plain_vertex[] = "#version 150\nin vec4 pos;\nout vec3 v_colour;\nvoid main()\n{\n"
                                "    gl_Position = pos;\n    v_colour = pos.xyz;\n}\n";
    // Redeclares the built-in input block; its name stands at 4:4, after "in ".
    const char redeclaring_geometry[] = "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                                        "in gl_PerVertex {\n    vec4 gl_Position;\n    float gl_PointSize;\n} gl_in[];\n"
                                        "void main()\n{\n    gl_Position = gl_in[0].gl_Position * gl_in[0].gl_PointSize;\n"
                                        "    EmitVertex();\n}\n";
    // Redeclares the block as an output, with its name at 3:5. Together with the geometry stage
    // above it makes two equal places for one message.
    const char redeclaring_vertex[] = "#version 150\nin vec4 pos;\nout gl_PerVertex {\n    vec4 gl_Position;\n};\n"
                                      "void main()\n{\n    gl_Position = pos;\n}\n";
    // In the struct case the variable is the name after the closing brace, so the finding is at
    // 4:3 and not on the line where the struct begins. In the case with the qualifier on its own
    // line it is where the name stands, 3:10. That log holds its message four times with nothing
    // between a full stop and the next "warning:", and must still give one finding.
    const LinkCase cases[] = {
        {"varying",
         {{"d/rendervs.fx", "vertex",
           "#version 150 compatibility\nin vec4 pos;\nvarying vec3 tint;\nvoid main()\n{\n    gl_Position = pos;\n"
           "    tint = pos.xyz;\n}\n"},
          {"d/renderfs.fx", "fragment", "#version 150 compatibility\nvarying vec4 tint;\nvoid main()\n{\n"
                                        "    gl_FragColor = tint;\n}\n"}},
         "error: vertex shader output `tint' declared as type `vec3', but fragment shader input declared as type `vec4'\n",
         "d/rendervs.fx:3:14: error: p link: vertex shader output `tint' declared as type `vec3', but fragment shader "
         "input declared as type `vec4'"},
        {"a struct across lines",
         {{"d/rendervs.fx", "vertex", plain_vertex},
          {"d/renderfs.fx", "fragment",
           "#version 150\nflat in struct A {\n    float x;\n} a;\nout vec4 colour;\nvoid main()\n{\n"
           "    colour = vec4(a.x);\n}\n"}},
         "warning: fragment shader varying a not written by vertex shader\n.",
         "d/renderfs.fx:4:3: warning: p link: fragment shader varying a not written by vertex shader."},
        {"a qualifier on the line before",
         {{"d/rendervs.fx", "vertex", plain_vertex},
          {"d/renderfs.fx", "fragment",
           "#version 150\nflat in\n    vec4 shade;\nout vec4 colour;\nvoid main()\n{\n    colour = shade;\n}\n"}},
         "warning: fragment shader varying shade not written by vertex shader\n."
         "warning: fragment shader varying shade not written by vertex shader\n."
         "warning: fragment shader varying shade not written by vertex shader\n."
         "warning: fragment shader varying shade not written by vertex shader\n.",
         "d/renderfs.fx:3:10: warning: p link: fragment shader varying shade not written by vertex shader."},
        {"a redeclared built-in block",
         {{"d/rendervs.fx", "vertex", plain_vertex}, {"d/rendergs.fx", "geometry", redeclaring_geometry}},
         "error: definitions of interface block `gl_PerVertex' do not match\n",
         "d/rendergs.fx:4:4: error: p link: definitions of interface block `gl_PerVertex' do not match"},
        // Named bare and redeclared in both: the first file's
        {"built-in blocks redeclared in two stages",
         {{"d/rendervs.fx", "vertex", redeclaring_vertex}, {"d/rendergs.fx", "geometry", redeclaring_geometry}},
         "error: Incompatible or missing gl_PerVertex re-declaration in consecutive shaders",
         "d/rendervs.fx:3:5: error: p link: Incompatible or missing gl_PerVertex re-declaration in consecutive shaders"},
        // Not the parameter of line 3
        {"a parameter of the same name before it",
         {{"d/rendervs.fx", "vertex",
           "#version 150\nin vec4 pos;\nfloat Lit(in vec3 tint) { return tint.x; }\nout vec3 tint;\nvoid main()\n{\n"
           "    gl_Position = pos * Lit(pos.xyz);\n    tint = pos.xyz;\n}\n"},
          {"d/renderfs.fx", "fragment", "#version 150\nin vec4 tint;\nout vec4 colour;\nvoid main()\n{\n"
                                        "    colour = tint;\n}\n"}},
         "error: vertex shader output `tint' declared as type `vec3', but fragment shader input declared as type `vec4'\n",
         "d/rendervs.fx:4:10: error: p link: vertex shader output `tint' declared as type `vec3', but fragment shader "
         "input declared as type `vec4'"},
        // Written by the vertex stage; the geometry stage's gl_in has the member
        {"a built-in block's member",
         {{"d/rendervs.fx", "vertex",
           "#version 130\nin vec4 pos;\nvoid main()\n{\n    gl_Position = pos;\n    gl_ClipDistance[0] = 1.0;\n"
           "    gl_ClipVertex = pos;\n}\n"},
          {"d/rendergs.fx", "geometry",
           "#version 150 compatibility\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nin gl_PerVertex {\n"
           "    vec4 gl_Position;\n    float gl_ClipDistance[1];\n} gl_in[];\nvoid main()\n{\n"
           "    gl_Position = gl_in[0].gl_Position;\n    EmitVertex();\n}\n"},
          {"d/renderfs.fx", "fragment", "#version 130\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n"}},
         "error: vertex shader writes to both `gl_ClipVertex' and `gl_ClipDistance'\n",
         "d: error: p link: vertex shader writes to both `gl_ClipVertex' and `gl_ClipDistance'"},
        // Declared through a macro, which the checker does not expand: on the program,
        // not on "in vec4 pos;" for the type the message quotes
        {"declared through a macro",
         {{"d/rendervs.fx", "vertex",
           "#version 150\n#define PASSED out\nin vec4 pos;\nPASSED vec3 tint;\nvoid main()\n{\n    gl_Position = pos;\n"
           "    tint = pos.xyz;\n}\n"},
          {"d/renderfs.fx", "fragment", "#version 150\n#define PASSED in\nPASSED vec4 tint;\nout vec4 colour;\n"
                                        "void main()\n{\n    colour = tint;\n}\n"}},
         "error: vertex shader output `tint' declared as type `vec3', but fragment shader input declared as type `vec4'\n",
         "d: error: p link: vertex shader output `tint' declared as type `vec3', but fragment shader input declared as "
         "type `vec4'"},
    };
    // The log is translated as a failed link with the texts at hand. "p link" is the description
    // put before each message, and "d" the place of those that find no declaration.
    for (const LinkCase& link_case : cases) {
        findings.clear();
        TranslateLinkLog(&findings, "d", "p link", link_case.log, false, link_case.files);
        EXPECT_EQ(Lines(), std::vector<std::string>{link_case.finding}) << link_case.what;
    }
}

// The two treat bad bytes differently. ValidUtf8 puts the replacement character in their place,
// while ShownOnTerminal spells them out, so that an escape sequence in a shader's #error is shown
// and not obeyed. The literal with the 8-bit CSI is written in two pieces because a hex escape in
// C++ takes in all the hex digits that follow, and the 1 would be read as part of it.
TEST(TextOut, TheJsonGetsUtf8AndTheTerminalNoControlCharacter)
{
    // A raw 0xFF, a Latin-1 0xFC, a cut-off sequence and an overlong slash
    EXPECT_EQ(ValidUtf8("k \xFF dir \xFC \xC3"), "k \xEF\xBF\xBD dir \xEF\xBF\xBD \xEF\xBF\xBD");
    // An overlong sequence is invalid as a whole, and each of its two bytes gets a replacement
    // character of its own.
    EXPECT_EQ(ValidUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Valid sequences of two, three and four bytes pass through unchanged.
    EXPECT_EQ(ValidUtf8("k dir \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"), "k dir \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80");
    // An #error line's escape sequence, a tab, an 8-bit CSI and a stray byte
    EXPECT_EQ(ShownOnTerminal("#error \x1B[2Jgone\there \xC2\x9B" "1m \xFF \xC3\xBC"),
              "#error \\x1B[2Jgone\\there \\u009B1m \\xFF \xC3\xBC");
}

// Counts the float components an emitted vertex carries, which a maintainer can check by hand
// here: 4 for gl_Position, 3 for the vec3 and 2 for the array of two floats, 9 in all.
TEST(GeometryOutputs, EachVertexCarriesItsOutputsComponents)
{
    // What must not be counted stands beside the outputs: the input array, the layout line that
    // ends in out without naming a variable, and an output inside a comment. The flat qualifier
    // before out must not hide g_size.
    const char geometry[] = "#version 330\nlayout(points) in;\nlayout(triangle_strip, max_vertices = 1024) out;\n"
                            "in vec3 v_colour[];\nout vec3 g_colour;\nflat out float g_size[2];\n"
                            "// out vec4 unused;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n";
    std::string names;
    EXPECT_EQ(VertexOutputComponents(geometry, &names), 4 + 3 + 2);
    // gl_Position comes first though the text does not declare it; the others follow in the order
    // they are declared.
    EXPECT_EQ(names, "gl_Position, g_colour, g_size");
}
