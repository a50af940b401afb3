/*
 * Builds the update and draw programs from shader files on disk against a fake OpenGL, and checks
 * the printed text, the calls and the stored program names. LoadPrograms opens its files by bare
 * name, so each test runs inside a temporary directory that becomes the current one. The fake
 * numbers programs and shaders from 1 in order of creation, which lets a test attach a log or an
 * error to an object before it exists. Those settings must follow a reset and come before the
 * build.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "shaders/program_builder.h"
#include "tests/support/build_lines.h"
#include "tests/support/fake/fake.h"

namespace {

const char* const FILE_NAMES[] = {"tfvs.fx", "rendervs.fx", "rendergs.fx", "renderfs.fx"};

// Runs each test in a directory of its own holding the shader files it writes.
struct ProgramBuilderTest : testing::Test {
    // The current directory belongs to the whole process, so these tests cannot share a process
    // with others running at the same time. mkdtemp writes the final name over the X's in place,
    // which is why the path is taken from pattern after the call.
    void SetUp() override
    {
        FakeResetWithGlContext();
        previous_directory = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "zuna_builder_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
    }

    void TearDown() override
    {
        // Goes back first: the next SetUp asks for the current directory, and that fails if the
        // directory has been removed.
        std::filesystem::current_path(previous_directory);
        std::filesystem::remove_all(directory);
    }

    void WriteFile(const char* name, const std::string& text)
    {
        // Binary mode keeps the bytes as given, and an empty text still creates the file, which is
        // how tests tell an empty file from a missing one.
        std::ofstream file(name, std::ios::binary);
        file << text;
    }

    void WriteAllFiles()
    {
        // Each file holds its own name in a comment, so its text shows which file reached which
        // shader.
        for (const char* name : FILE_NAMES)
            WriteFile(name, std::string("// ") + name + "\nvoid main() {}\n");
    }

    std::string Build()
    {
        // Returns everything printed during LoadPrograms. Capture cannot be nested, so a test must
        // not start its own around this.
        testing::internal::CaptureStdout();
        LoadPrograms();
        return testing::internal::GetCapturedStdout();
    }

    std::filesystem::path previous_directory;
    std::filesystem::path directory;
};

// Names the fake hands out in a build with all four files: ctrl_prog 1 with
// shader 2, render_prog 3 with shaders 4, 5 and 6.
const GLuint CTRL = 1, CTRL_VS = 2, RENDER = 3, RENDER_VS = 4, RENDER_GS = 5, RENDER_FS = 6;

TEST_F(ProgramBuilderTest, CleanBuildPrintsExactlyFiveLines)
{
    WriteAllFiles();
    EXPECT_EQ(Build(), "DEBUG 00000083, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=00000000\n"
                       "DEBUG 00000097, glLinkProgram -> glGetError=00000000\n"
                       "DEBUG 00000097, glLinkProgram -> glGetError=00000000\n"
                       "DEBUG ctrl_prog=1\n"
                       "DEBUG render_prog=3\n");
    EXPECT_EQ(ctrl_prog, CTRL);
    EXPECT_EQ(render_prog, RENDER);
}

TEST_F(ProgramBuilderTest, CleanBuildMakesItsCallsInOrder)
{
    WriteAllFiles();
    Build();
    // A stage goes through create, source, compile, log length, attach, delete. Deleting after the
    // attach only marks the shader, and GL keeps it while it is attached. The varyings are named
    // before glLinkProgram because they take effect at link; 0x8C8D is GL_SEPARATE_ATTRIBS, one
    // buffer for each. No log is fetched here, as there is none to print.
    std::vector<std::string> expected = {
        "glCreateProgram() = 1",
        "glCreateShader(0x8B31) = 2",
        "glShaderSource(2, 1, NULL)",
        "glCompileShader(2)",
        "glGetShaderiv(2, 0x8B84)",
        "glAttachShader(1, 2)",
        "glDeleteShader(2)",
        "glTransformFeedbackVaryings(1, 3, nextpos nextacc nextstate, 0x8C8D)",
        "glGetError()",
        "glLinkProgram(1)",
        "glGetProgramiv(1, 0x8B84)",
        "glGetError()",
        "glCreateProgram() = 3",
        "glCreateShader(0x8B31) = 4",
        "glShaderSource(4, 1, NULL)",
        "glCompileShader(4)",
        "glGetShaderiv(4, 0x8B84)",
        "glAttachShader(3, 4)",
        "glDeleteShader(4)",
        "glCreateShader(0x8DD9) = 5",
        "glShaderSource(5, 1, NULL)",
        "glCompileShader(5)",
        "glGetShaderiv(5, 0x8B84)",
        "glAttachShader(3, 5)",
        "glDeleteShader(5)",
        "glCreateShader(0x8B30) = 6",
        "glShaderSource(6, 1, NULL)",
        "glCompileShader(6)",
        "glGetShaderiv(6, 0x8B84)",
        "glAttachShader(3, 6)",
        "glDeleteShader(6)",
        "glLinkProgram(3)",
        "glGetProgramiv(3, 0x8B84)",
        "glGetError()",
    };
    EXPECT_EQ(fake.calls, expected);
    // The text arrives whole, and from the file that belongs to the geometry stage.
    EXPECT_EQ(fake.shader_sources[RENDER_GS], "// rendergs.fx\nvoid main() {}\n");
}

// Logs and lengths are keyed by object name, and a length replaces the one the fake would report.
// The error codes are handed out one per glGetError call, in order.
struct LogCase {
    const char* what;
    std::map<GLuint, std::string> logs;
    std::map<GLuint, GLint> lengths;
    std::deque<GLenum> errors;
    std::string output;
};

TEST_F(ProgramBuilderTest, LogsAndErrorCodesArePrintedExactly)
{
    const std::string long_log(5000, 'x');
    // A reported length counts the terminator, so 1 means an empty log, just as 0 does. A build
    // calls glGetError three times, after the varyings and after each link, so 0x502, 0x501 and
    // 0x505 land on those lines in turn. Shader logs are printed as they are, while a program log
    // gets two newlines after it.
    const LogCase cases[] = {
        {"shader log with no newline of its own",
         {{CTRL_VS, "0:1(1): error: syntax error"}},
         {},
         {},
         "[name=VertexShader]\n0:1(1): error: syntax error" + CleanBuildLines(CTRL, RENDER)},
        {"every stage label, and a program log with two newlines after it",
         {{RENDER_VS, "v\n"}, {RENDER_GS, "g\n"}, {RENDER_FS, "f\n"}, {RENDER, "link failed"}},
         {},
         {},
         CaptureLine(0) + LinkLine(0) +
             "[name=VertexShader]\nv\n[name=GeometryShader]\ng\n[name=FragmentShader]\nf\n"
             "[glGetProgramInfoLog]\nlink failed\n\n" +
             LinkLine(0) + ProgramNameLines(CTRL, RENDER)},
        {"lengths 0 and 1 print nothing",
         {{CTRL_VS, ""}, {CTRL, ""}},
         {{CTRL_VS, 1}, {CTRL, 1}, {RENDER, 0}},
         {},
         CleanBuildLines(CTRL, RENDER)},
        {"a pending error shows first, each code in its own place",
         {},
         {},
         {0x502, 0x501, 0x505},
         CaptureLine(0x502) + LinkLine(0x501) + LinkLine(0x505) + ProgramNameLines(CTRL, RENDER)},
        {"a format directive in a log is text",
         {{CTRL_VS, "%s%n%d"}},
         {},
         {},
         "[name=VertexShader]\n%s%n%d" + CleanBuildLines(CTRL, RENDER)},
        {"a shader log longer than the program log's buffer is printed whole",
         {{RENDER_GS, long_log}},
         {},
         {},
         CaptureLine(0) + LinkLine(0) + "[name=GeometryShader]\n" + long_log + LinkLine(0) +
             ProgramNameLines(CTRL, RENDER)},
    };
    for (const LogCase& c : cases) {
        // Restarts the numbering at 1, without which CTRL_VS and the other names would be wrong
        // from the second row on.
        FakeResetWithGlContext();
        WriteAllFiles();
        fake.info_logs = c.logs;
        fake.info_log_lengths = c.lengths;
        fake.errors = c.errors;
        EXPECT_EQ(Build(), c.output) << c.what;
    }
}

TEST_F(ProgramBuilderTest, ProgramLogOfFiveThousandCharactersIsCutAfter4095)
{
    WriteAllFiles();
    fake.info_logs[CTRL] = std::string(5000, 'L');
    std::string out = Build();
    // The program log goes through a fixed buffer of 4096 bytes: 4095 characters and the
    // terminator. The rest of the 5000 is dropped without a second request.
    EXPECT_NE(out.find("[glGetProgramInfoLog]\n" + std::string(4095, 'L') + "\n\nDEBUG 00000097"), std::string::npos);
    EXPECT_EQ(out.find(std::string(4096, 'L')), std::string::npos);
    EXPECT_EQ(FakeCallsStartingWith({"glGetProgramInfoLog"}),
              std::vector<std::string>{"glGetProgramInfoLog(1, 4096, NULL)"});
}

// A driver may fill the buffer to its last byte and leave no terminator; the
// build still ends the text one byte short of the buffer.
TEST_F(ProgramBuilderTest, LogThatFillsItsBufferToTheLastByteIsCutOneShort)
{
    // In the first row GL reports 300 for a log of 300 characters, leaving no room for a
    // terminator. The buffer is 300 bytes and its last one is given up to end the text, so 299
    // characters are printed. The program log loses its last byte the same way and prints 4095.
    const struct {
        const char* what;
        GLuint object;
        std::string log;
        GLint reported_length; // 0: the log's size + 1
        std::string output;
    } cases[] = {
        {"shader log as long as the length GL reports", CTRL_VS, std::string(300, 's'), 300,
         "[name=VertexShader]\n" + std::string(299, 's') + CleanBuildLines(CTRL, RENDER)},
        {"program log longer than its fixed buffer", RENDER, std::string(5000, 'L'), 0,
         CaptureLine(0) + LinkLine(0) + "[glGetProgramInfoLog]\n" + std::string(4095, 'L') + "\n\n" + LinkLine(0) +
             ProgramNameLines(CTRL, RENDER)},
    };
    for (const auto& c : cases) {
        FakeResetWithGlContext();
        WriteAllFiles();
        fake.logs_fill_buffer = true;
        fake.info_logs[c.object] = c.log;
        // Left unset, the reported length is the log's size plus one, 5001 for the program log.
        if (c.reported_length != 0)
            fake.info_log_lengths[c.object] = c.reported_length;
        EXPECT_EQ(Build(), c.output) << c.what;
    }
}

TEST_F(ProgramBuilderTest, ShaderLogBufferHasExactlyTheReportedLength)
{
    WriteAllFiles();
    fake.info_logs[CTRL_VS] = std::string(9000, 's');
    fake.info_logs[RENDER_FS] = "short";
    std::string out = Build();
    // The shader buffer is sized from the reported length, terminator included: 9000 + 1 and 5 +
    // 1. Unlike the program log, nothing is cut.
    EXPECT_EQ(fake.shader_log_buffer_sizes[CTRL_VS], 9001);
    EXPECT_EQ(fake.shader_log_buffer_sizes[RENDER_FS], 6);
    EXPECT_NE(out.find("[name=VertexShader]\n" + std::string(9000, 's') + "DEBUG 00000083"), std::string::npos);
}

TEST_F(ProgramBuilderTest, CaptureLineOncePerBuildAndOnlyForTheUpdateProgram)
{
    WriteAllFiles();
    // No reset between builds, so each one makes new programs and the call log grows across all
    // three.
    for (int build = 0; build < 3; build++) {
        std::string out = Build();
        size_t first = out.find("DEBUG 00000083");
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(out.find("DEBUG 00000083", first + 1), std::string::npos);
    }
    // Three builds link six programs but name varyings three times, once per update program.
    EXPECT_EQ(FakeCallsStartingWith({"glTransformFeedbackVaryings"}).size(), 3u);
    for (const auto& entry : fake.varyings)
        EXPECT_EQ(entry.second, (std::vector<std::string>{"nextpos", "nextacc", "nextstate"}));
}

// A file listed in neither vector is missing. Missing and empty files both lose their stage, but
// only a missing one prints a line.
struct FileSetCase {
    const char* what;
    std::vector<std::string> present; // written with text
    std::vector<std::string> empty;   // written with no bytes
    const char* open_lines;
    std::vector<std::string> shader_types;
};

TEST_F(ProgramBuilderTest, MissingOrEmptyFilesLeaveTheirStagesOut)
{
    const FileSetCase cases[] = {
        {"all missing",
         {},
         {},
         "Cant Open File -> tfvs.fx\nCant Open File -> rendervs.fx\nCant Open File -> rendergs.fx\n"
         "Cant Open File -> renderfs.fx\n",
         {}},
        {"geometry missing",
         {"tfvs.fx", "rendervs.fx", "renderfs.fx"},
         {},
         "Cant Open File -> rendergs.fx\n",
         {"glCreateShader(0x8B31)", "glCreateShader(0x8B31)", "glCreateShader(0x8B30)"}},
        {"update file empty",
         {"rendervs.fx", "rendergs.fx", "renderfs.fx"},
         {"tfvs.fx"},
         "",
         {"glCreateShader(0x8B31)", "glCreateShader(0x8DD9)", "glCreateShader(0x8B30)"}},
        {"fragment missing, vertex empty",
         {"tfvs.fx", "rendergs.fx"},
         {"rendervs.fx"},
         "Cant Open File -> renderfs.fx\n",
         {"glCreateShader(0x8B31)", "glCreateShader(0x8DD9)"}},
    };
    for (const FileSetCase& c : cases) {
        FakeResetWithGlContext();
        // The directory is shared by the rows, so files left by the previous one must go. Removing
        // a file that is not there returns false and does not throw.
        for (const char* name : FILE_NAMES)
            std::filesystem::remove(name);
        for (const std::string& name : c.present)
            WriteFile(name.c_str(), "void main() {}\n");
        for (const std::string& name : c.empty)
            WriteFile(name.c_str(), "");

        std::string out = Build();
        std::string open_lines = c.open_lines;
        // Open failures come first, before any other output of the build
        EXPECT_EQ(out.substr(0, open_lines.size()), open_lines) << c.what;
        // Searches past the expected lines, so an open failure reported late or twice is caught.
        EXPECT_EQ(out.find("Cant Open File", open_lines.size()), std::string::npos) << c.what;
        std::vector<std::string> types;
        for (const std::string& call : FakeCallsStartingWith({"glCreateShader"}))
            types.push_back(call.substr(0, call.find(" =")));
        EXPECT_EQ(types, c.shader_types) << c.what;
        // Both programs are still made, captured, linked and stored
        EXPECT_EQ(FakeCallsStartingWith({"glLinkProgram"}).size(), 2u) << c.what;
        // A program left without stages still gets a name, so a nonzero value does not mean that
        // it is usable.
        EXPECT_NE(ctrl_prog, 0u) << c.what;
        EXPECT_NE(render_prog, 0u) << c.what;
    }
}

TEST_F(ProgramBuilderTest, FailedCompileStillAttachesAndStoresANonZeroProgram)
{
    WriteAllFiles();
    fake.info_logs[CTRL_VS] = "0:3(1): error: syntax error, unexpected '}'\n";
    fake.info_logs[CTRL] = "error: linking with uncompiled/unspecialized shader";
    std::string out = Build();
    EXPECT_EQ(ctrl_prog, CTRL);
    EXPECT_EQ(FakeCallsStartingWith({"glAttachShader(1"}), std::vector<std::string>{"glAttachShader(1, 2)"});
    // rfind with position 0 can only match at the start, so this asks whether the output begins
    // with the text. The later link lines are left unchecked.
    EXPECT_EQ(out.rfind("[name=VertexShader]\n0:3(1): error: syntax error, unexpected '}'\n"
                        "DEBUG 00000083, CreateProgram glTransformFeedbackVaryings Proc -> glGetError=00000000\n"
                        "[glGetProgramInfoLog]\nerror: linking with uncompiled/unspecialized shader\n\n",
                        0),
              0u);
}

TEST_F(ProgramBuilderTest, OutputIsFlushedAtTheEndOfEachBuild)
{
    WriteAllFiles();
    // Standard output into a pipe is fully buffered; the build must not leave its lines there
    fflush(stdout);
    std::string path = (directory / "out.txt").string();
    FILE* saved = stdout;
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // Must come before any output to the stream. The 64 KiB buffer is far larger than what a build
    // prints, so text reaches the file only if the build flushes.
    setvbuf(file, NULL, _IOFBF, 1 << 16);
    stdout = file;
    LoadPrograms();
    // Restored before the check, so that a failure message goes to the real output.
    stdout = saved;
    // Read while the stream is still open: fclose flushes too, and closing first would hide a
    // build that does not.
    std::ifstream written(path);
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    fclose(file);
    EXPECT_NE(text.find("DEBUG render_prog=3\n"), std::string::npos);
}

} // namespace
