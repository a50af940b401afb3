/*
 * Builds programs from faulty update shaders on a real GL context and checks both the printed logs
 * and what rendering does afterwards. The fixture copies the shipped render shaders to a temporary
 * directory, and each test adds its own update file before building. One update fails to compile;
 * the other compiles but fails to link. In both cases the program object must survive, and after
 * the link failure drawing has to go on while the particles stay unchanged.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/build_lines.h"
#include "tests/support/real_gl.h"

namespace {

// GL's error for a call the current state does not allow.
const GLenum INVALID_OPERATION = 0x0502;

// The missing operand after the plus sign is a syntax error, so this fails at compile time.
const char* const BROKEN_UPDATE = "#version 330\n"
                                  "layout(location = 0) in vec4 pos;\n"
                                  "out vec4 nextpos;\n"
                                  "void main() { nextpos = pos +; }\n";
// Valid GLSL, so no shader log appears. Linking fails because transform feedback is to capture
// nextstate, which no stage writes.
const char* const UPDATE_WITHOUT_NEXTSTATE = "#version 330\n"
                                             "layout(location = 0) in vec4 pos;\n"
                                             "layout(location = 1) in vec4 acc;\n"
                                             "out vec4 nextpos;\n"
                                             "out vec4 nextacc;\n"
                                             "void main() { nextpos = pos; nextacc = acc; }\n";
// A vertex stage that puts every particle where its position says, unlike the
// shipped one, which hides particles that have not started yet.
const char* const PLAIN_RENDER_VERTEX = "#version 330\n"
                                        "layout(location = 0) in vec4 pos;\n"
                                        "out vec3 v_colour;\n"
                                        "out float v_visible;\n"
                                        "void main() {\n"
                                        "    gl_Position = vec4(pos.xy, 0.0, 1.0);\n"
                                        "    v_colour = vec3(1.0);\n"
                                        "    v_visible = 1.0;\n"
                                        "}\n";

// Builds from the shipped render files and a given update file, in a directory of its own.
struct ProgramBuilderOnRealGlTest : testing::Test {
    void SetUp() override
    {
        StartRealGl();
        data = std::filesystem::current_path();
        previous_directory = data;
        std::string pattern = (std::filesystem::temp_directory_path() / "zuna_builder_real_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        // Copies are used so that a test can overwrite a render file without touching the shipped
        // one. The update file is left out, since BuildWithUpdate writes it.
        for (const char* name : {"rendervs.fx", "rendergs.fx", "renderfs.fx"})
            std::filesystem::copy_file(data / name, directory / name);
        std::filesystem::current_path(directory);
    }

    void TearDown() override
    {
        EndRealRun();
        std::filesystem::current_path(previous_directory);
        std::filesystem::remove_all(directory);
    }

    std::string BuildWithUpdate(const char* text)
    {
        // The unnamed stream is closed by the end of this statement, before BuildPrograms reads
        // the file.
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
    // rfind from position 0 can match at the start alone, so this checks that the output begins
    // with the shader log.
    ASSERT_EQ(out.rfind("[name=VertexShader]\n", 0), 0u) << out;
    EXPECT_NE(out.find("error"), std::string::npos) << out;
    size_t capture = out.find(CaptureLine(0));
    size_t link_log = out.find("[glGetProgramInfoLog]\n");
    // Fatal, because npos would be a wild index in the look at the preceding character below.
    ASSERT_NE(capture, std::string::npos) << out;
    ASSERT_NE(link_log, std::string::npos) << out;
    EXPECT_LT(capture, link_log);
    // The shader log ends where Mesa ends it, and the capture line follows it directly
    EXPECT_EQ(out[capture - 1], '\n');
    EXPECT_NE(ctrl_prog, 0u);
    EXPECT_NE(out.find("DEBUG ctrl_prog=" + std::to_string(ctrl_prog) + "\n"), std::string::npos);
}

TEST_F(ProgramBuilderOnRealGlTest, UpdateWithoutNextstatePrintsTheLinkLogAndFramesGoOnWithoutUpdating)
{
    std::ofstream("rendervs.fx", std::ios::binary) << PLAIN_RENDER_VERTEX;
    std::string out = BuildWithUpdate(UPDATE_WITHOUT_NEXTSTATE);
    EXPECT_EQ(out.find("[name="), std::string::npos) << out;
    size_t link_log = out.find("[glGetProgramInfoLog]\n");
    ASSERT_NE(link_log, std::string::npos) << out;
    // Searching from the link log onwards makes sure the name is found there and not in earlier
    // output.
    EXPECT_NE(out.find("nextstate", link_log), std::string::npos) << out;
    // A second link log would mean that the render program had failed too.
    EXPECT_EQ(out.find("[glGetProgramInfoLog]\n", link_log + 1), std::string::npos) << "the render program links";
    EXPECT_NE(ctrl_prog, 0u);

    // The broken program is used all the same; GL refuses the update, and each
    // frame still draws the particles where they are
    SeedRealRun();
    // A sample of 1024 particles with four floats each, which keeps the read-back small.
    const int checked_floats = 4096;
    for (int frame_index = 1; frame_index <= 2; frame_index++) {
        // The set this frame would write: set 1 for frame 1, set 0 for frame 2. It is read before
        // the frame to show afterwards that nothing changed.
        int destination = frame_index % 2;
        std::vector<float> before = ReadBuffer(particle_buffers[destination][STREAM_POS], checked_floats);
        RenderFrame(frame_index);
        EXPECT_EQ(glGetError(), INVALID_OPERATION) << "frame " << frame_index;
        // A refused update may leave further error flags set. They are drained here so that the
        // check at the end of the round covers just the calls after it.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Starts at 1, so a query that returns nothing cannot pass for a count of zero.
        GLuint primitives = 1;
        glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &primitives);
        EXPECT_EQ(primitives, 0u) << "frame " << frame_index;
        EXPECT_EQ(ReadBuffer(particle_buffers[destination][STREAM_POS], checked_floats), before)
            << "frame " << frame_index << " wrote no particle";
        std::vector<unsigned char> pixels((size_t)window_width * window_height * 4);
        glReadPixels(0, 0, window_width, window_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        long lit = 0;
        // Accepts a pixel with some colour in it, since the shipped fragment shader, unlike a
        // plain white one, decides the shade.
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
        EXPECT_GT(lit, 0) << "frame " << frame_index << " drew nothing";
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "frame " << frame_index;
    }
}

} // namespace
