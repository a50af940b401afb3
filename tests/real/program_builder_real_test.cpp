/*
 * Builds the GL programs on a real driver from broken update shaders and checks which logs are
 * printed and that a program name remains. The fixture works in a temporary directory with copies
 * of the shipped render shaders, and each test writes its own tfvs.fx there before building. One
 * shader fails to compile, the other only at linking, after which two frames are still rendered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/build_lines.h"
#include "tests/real/real_gl.h"

namespace {

// The plus sign has no right operand, so compilation fails.
const char* const BROKEN_UPDATE = "#version 330\n"
                                  "layout(location = 0) in vec4 pos;\n"
                                  "out vec4 nextpos;\n"
                                  "void main() { nextpos = pos +; }\n";
// This is valid GLSL and compiles, but it declares no nextstate output, which the link log is
// expected to name.
const char* const UPDATE_WITHOUT_NEXTSTATE = "#version 330\n"
                                             "layout(location = 0) in vec4 pos;\n"
                                             "layout(location = 1) in vec4 acc;\n"
                                             "out vec4 nextpos;\n"
                                             "out vec4 nextacc;\n"
                                             "void main() { nextpos = pos; nextacc = acc; }\n";

// Builds from the shipped render files and a given update file, in a directory of its own.
struct ProgramBuilderOnRealGlTest : testing::Test {
    // The source path is taken before the working directory changes, since the copies are read
    // from there. tfvs.fx is not copied because each test supplies it.
    void SetUp() override
    {
        StartRealGl();
        data = std::filesystem::current_path();
        previous_directory = data;
        directory = std::filesystem::temp_directory_path() / "zuna_builder_real";
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        for (const char* name : {"rendervs.fx", "rendergs.fx", "renderfs.fx"})
            std::filesystem::copy_file(data / name, directory / name);
        std::filesystem::current_path(directory);
    }

    void TearDown() override
    {
        // The working directory is changed back before the temporary one is removed.
        EndRealRun();
        std::filesystem::current_path(previous_directory);
        std::filesystem::remove_all(directory);
    }

    std::string BuildWithUpdate(const char* text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the build starts.
        std::ofstream("tfvs.fx", std::ios::binary) << text;
        return BuildPrograms();
    }

    std::filesystem::path data;
    std::filesystem::path previous_directory;
    std::filesystem::path directory;
};

TEST_F(ProgramBuilderOnRealGlTest, SyntaxErrorPrintsMesasLogAndTheLinkLogAndKeepsTheProgram)
{
    std::string out = BuildWithUpdate(BROKEN_UPDATE);
    // Searching backwards from position 0 can match only at the very start of the output.
    ASSERT_EQ(out.rfind("[name=VertexShader]\n", 0), 0u) << out;
    EXPECT_NE(out.find("error"), std::string::npos) << out;
    size_t capture = out.find(CaptureLine(0));
    size_t link_log = out.find("[glGetProgramInfoLog]\n");
    ASSERT_NE(capture, std::string::npos) << out;
    ASSERT_NE(link_log, std::string::npos) << out;
    EXPECT_LT(capture, link_log);
    // The shader log ends where Mesa ends it, and the capture line follows it directly
    EXPECT_EQ(out[capture - 1], '\n');
    EXPECT_NE(ctrl_prog, 0u);
    EXPECT_NE(out.find("DEBUG ctrl_prog=" + std::to_string(ctrl_prog) + "\n"), std::string::npos);
}

TEST_F(ProgramBuilderOnRealGlTest, UpdateWithoutNextstatePrintsTheLinkLogAndFramesGoOn)
{
    std::string out = BuildWithUpdate(UPDATE_WITHOUT_NEXTSTATE);
    // No shader log may appear, which shows that the failure comes from linking alone.
    EXPECT_EQ(out.find("[name="), std::string::npos) << out;
    size_t link_log = out.find("[glGetProgramInfoLog]\n");
    ASSERT_NE(link_log, std::string::npos) << out;
    EXPECT_NE(out.find("nextstate", link_log), std::string::npos) << out;
    EXPECT_NE(ctrl_prog, 0u);

    // The broken program is used all the same; GL refuses the draw and the frame goes on
    SeedRealRun();
    RenderFrame(1);
    RenderFrame(2);
    // GL may hold several error flags and returns one per call, so the loop empties them for
    // whatever runs next.
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace
