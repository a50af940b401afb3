// The drivers' compile and link log forms, translated into findings on the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver_logs.h"
#include "app/findings.h"

static Findings findings;

static std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (const Finding& finding : findings)
        lines.push_back(FindingLine(finding));
    findings.clear();
    return lines;
}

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
                             "}\n";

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
    };
    for (const LogCase& log_case : cases) {
        findings.clear();
        TranslateCompileLog(&findings, "dir/tfvs.fx", SOURCE, log_case.log, log_case.compiled);
        EXPECT_EQ(Lines(), std::vector<std::string>{log_case.finding}) << log_case.form;
    }
}

TEST(CompileLogForms, EveryLineIsAFindingAndBlankLinesAreNone)
{
    findings.clear();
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
