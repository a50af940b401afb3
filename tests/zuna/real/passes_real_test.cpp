/*
 * Runs the update and draw passes on a real GL context and checks them through what they leave
 * behind: buffer contents, the primitive query and the pixels on screen. The fixture swaps the
 * shipped shaders for tiny ones whose results can be computed on the CPU, by making a temporary
 * directory the working directory before the programs are built. Expected particles come from
 * replaying the seed generator and then from the buffers read back after each frame. The last test
 * stands apart from the fixture and runs the shader files of the unchanged working directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/real_gl.h"

namespace {

// An update whose result is known: position += acceleration, state += 1.
const char* const KNOWN_UPDATE = "#version 330\n"
                                 "layout(location = 0) in vec4 pos;\n"
                                 "layout(location = 1) in vec4 acc;\n"
                                 "layout(location = 2) in vec4 state;\n"
                                 "out vec4 nextpos;\n"
                                 "out vec4 nextacc;\n"
                                 "out vec4 nextstate;\n"
                                 "void main() {\n"
                                 "    nextpos = pos + acc;\n"
                                 "    nextacc = acc;\n"
                                 "    nextstate = state + vec4(1.0);\n"
                                 "}\n";
// Takes xy as clip coordinates with w = 1, so a particle is in view just when both lie in [-1, 1].
const char* const PLAIN_VS = "#version 330\n"
                             "layout(location = 0) in vec4 pos;\n"
                             "void main() { gl_Position = vec4(pos.xy, 0.0, 1.0); }\n";
// One point in, one point out at the same place, so the stage neither multiplies nor drops
// particles.
const char* const PLAIN_GS = "#version 330\n"
                             "layout(points) in;\n"
                             "layout(points, max_vertices = 1) out;\n"
                             "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); EndPrimitive(); }\n";
// Full white, so the pixel tests can look for 255.
const char* const PLAIN_FS = "#version 330\n"
                             "out vec4 colour;\n"
                             "void main() { colour = vec4(1.0); }\n";

std::vector<float> ReadStream(int set, int stream)
{
    // Reads the seeded floats alone, not the whole buffer.
    return ReadBuffer(particle_buffers[set][stream], SEED_FLOATS);
}

// The seed of one set, as the generator gives it: [stream][float].
std::vector<std::vector<float>> SeedOfSet(int set)
{
    // The generator is stepped from its start, so set 1 is reached by producing set 0's values and
    // dropping them. The loops must keep the order set, stream, float used for seeding: set 1's
    // first value is output 1 + 3 * SEED_FLOATS.
    std::vector<std::vector<float>> seed(STREAM_COUNT, std::vector<float>(SEED_FLOATS));
    SeedGenerator generator;
    for (int s = 0; s < SET_COUNT; s++)
        for (int stream = 0; stream < STREAM_COUNT; stream++)
            for (int i = 0; i < SEED_FLOATS; i++) {
                float value = generator.Next();
                if (s == set)
                    seed[stream][i] = value;
            }
    return seed;
}

// Compares the four bytes of each float, so a result off by one bit counts. The loop runs over a,
// so b must be at least as long.
long CountDifferent(const std::vector<float>& a, const std::vector<float>& b)
{
    long different = 0;
    for (size_t i = 0; i < a.size(); i++)
        different += memcmp(&a[i], &b[i], 4) != 0;
    return different;
}

struct PassesOnRealGlTest : testing::Test {
    void SetUp() override
    {
        StartRealGl();
        // Saved before the first check that can abort the setup, because TearDown runs even then
        // and goes back to this path.
        previous_directory = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "zuna_passes_real_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        // Has to come before the writes below, which use bare file names, and before the build, so
        // that it finds these files.
        std::filesystem::current_path(directory);
        Write("tfvs.fx", KNOWN_UPDATE);
        Write("rendervs.fx", PLAIN_VS);
        Write("rendergs.fx", PLAIN_GS);
        Write("renderfs.fx", PLAIN_FS);
        SeedRealRun();
        build_output = BuildPrograms();
    }

    void TearDown() override
    {
        EndRealRun();
        // Leaves the temporary directory before deleting it, so the process does not stay in a
        // directory that is gone.
        std::filesystem::current_path(previous_directory);
        std::filesystem::remove_all(directory);
    }

    // The unnamed stream closes at the end of the statement, so the file is complete when the next
    // build reads it. An existing file is replaced.
    void Write(const char* name, const char* text) { std::ofstream(name, std::ios::binary) << text; }

    std::filesystem::path previous_directory;
    std::filesystem::path directory;
    std::string build_output;
};

TEST_F(PassesOnRealGlTest, FramesAlternateSetsAndCarryTheParticlesOn)
{
    // A shader log starts with this mark, so its absence means the small shaders compiled.
    ASSERT_EQ(build_output.find("[name="), std::string::npos) << build_output;
    const std::vector<std::vector<float>> seed0 = SeedOfSet(0);
    const std::vector<std::vector<float>> seed1 = SeedOfSet(1);

    // Frame 1 reads set 0 and writes set 1
    RenderFrame(1);
    std::vector<float> pos1 = ReadStream(1, STREAM_POS);
    std::vector<float> acc1 = ReadStream(1, STREAM_ACC);
    std::vector<float> state1 = ReadStream(1, STREAM_STATE);
    std::vector<float> expected_pos(SEED_FLOATS), expected_state(SEED_FLOATS);
    for (int i = 0; i < SEED_FLOATS; i++) {
        // Summed in float like the shader's vec4, so the bits can be compared. For particle 0, x
        // goes from about -0.29994 by 0.05437 to -0.24557, and the first state value from about
        // -0.184 to 0.816.
        expected_pos[i] = seed0[STREAM_POS][i] + seed0[STREAM_ACC][i];
        expected_state[i] = seed0[STREAM_STATE][i] + 1.0f;
    }
    EXPECT_EQ(CountDifferent(pos1, expected_pos), 0);
    EXPECT_EQ(CountDifferent(acc1, seed0[STREAM_ACC]), 0);
    EXPECT_EQ(CountDifferent(state1, expected_state), 0);
    // Set 1's seed is gone, set 0 is left as it was
    EXPECT_GT(CountDifferent(state1, seed1[STREAM_STATE]), SEED_FLOATS / 2);
    EXPECT_EQ(CountDifferent(ReadStream(0, STREAM_STATE), seed0[STREAM_STATE]), 0);

    // Starts at 0 so that a query that writes nothing fails. Fetching GL_QUERY_RESULT waits for
    // the GPU to finish counting, one point per particle.
    GLuint primitives = 0;
    glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &primitives);
    EXPECT_EQ(primitives, (GLuint)PARTICLE_COUNT);

    // Frame 2 reads set 1 and writes set 0
    RenderFrame(2);
    std::vector<float> state0 = ReadStream(0, STREAM_STATE);
    // Built on the values read back after frame 1, so this proves that the frames chain and do not
    // start again from the seed.
    for (int i = 0; i < SEED_FLOATS; i++)
        expected_state[i] = state1[i] + 1.0f;
    EXPECT_EQ(CountDifferent(state0, expected_state), 0);

    // A rebuild between frames leaves the particles where they are
    BuildPrograms();
    EXPECT_EQ(CountDifferent(ReadStream(0, STREAM_STATE), state0), 0);

    // An odd index again: set 0 is read and frame 1's result in set 1 is overwritten.
    RenderFrame(3);
    std::vector<float> state3 = ReadStream(1, STREAM_STATE);
    for (int i = 0; i < SEED_FLOATS; i++)
        expected_state[i] = state0[i] + 1.0f;
    EXPECT_EQ(CountDifferent(state3, expected_state), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(PassesOnRealGlTest, DrawPassPutsTheParticlesOnScreen)
{
    RenderFrame(1);
    std::vector<unsigned char> pixels(1280 * 720 * 4);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
    // The positions of set 0 plus accelerations lie in [-0.6, 1.8]: the upper right of the view
    EXPECT_GT(lit, 10000);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(PassesOnRealGlTest, DrawPassShowsTheSetTheUpdateJustWrote)
{
    // Every particle the update writes goes to one point in the lower left, while
    // the seed it read lies up to the right: only the written set lights that point
    const char* const GATHERING_UPDATE = "#version 330\n"
                                         "layout(location = 0) in vec4 pos;\n"
                                         "layout(location = 1) in vec4 acc;\n"
                                         "layout(location = 2) in vec4 state;\n"
                                         "out vec4 nextpos;\n"
                                         "out vec4 nextacc;\n"
                                         "out vec4 nextstate;\n"
                                         "void main() {\n"
                                         "    nextpos = vec4(-0.499, -0.499, 0.0, 1.0);\n"
                                         "    nextacc = acc;\n"
                                         "    nextstate = state;\n"
                                         "}\n";
    // Replaces the update from SetUp; the buffers keep their seed, so frame 1 still reads set 0.
    Write("tfvs.fx", GATHERING_UPDATE);
    std::string build = BuildPrograms();
    ASSERT_EQ(build.find("[name="), std::string::npos) << build;

    RenderFrame(1);
    std::vector<unsigned char> pixels(1280 * 720 * 4);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long lit = 0;
    long lit_at_point = 0;
    for (int y = 0; y < 720; y++)
        for (int x = 0; x < 1280; x++) {
            // Rows come bottom first, as clip y does. The point lands at (1 - 0.499) / 2 * 1280 =
            // 320.64 and 0.501 / 2 * 720 = 180.36, inside a pixel; -0.5 would fall right on a
            // pixel edge.
            bool white = pixels[(y * 1280 + x) * 4] == 255;
            lit += white;
            // (-0.499, -0.499) falls on pixel (320, 180)
            lit_at_point += white && abs(x - 320) <= 1 && abs(y - 180) <= 1;
        }
    EXPECT_EQ(lit_at_point, 1) << "the point the update wrote every particle to is drawn";
    EXPECT_EQ(lit, 1) << "and nothing else: the set the update read is not drawn";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace

namespace {

TEST(ShippedSetOnRealGlTest, HundredFramesRaiseNoGlError)
{
    SeedRealRun();
    std::string build = BuildPrograms();
    EXPECT_EQ(build.find("[name="), std::string::npos) << build;
    EXPECT_EQ(build.find("[glGetProgramInfoLog]"), std::string::npos) << build;

    int frame_index = 1;
    // Frames count from 1, so 0 means no error yet and just the first one is kept.
    int first_error_frame = 0;
    GLenum first_error = GL_NO_ERROR;
    for (int frame = 1; frame <= 100; frame++) {
        RenderFrame(frame_index);
        // The index passed to RenderFrame follows NextFrameIndex and is kept apart from the loop's
        // own count.
        frame_index = NextFrameIndex(frame_index);
        GLenum error = glGetError();
        if (error != GL_NO_ERROR && first_error_frame == 0) {
            first_error_frame = frame;
            first_error = error;
        }
    }
    // EXPECT lets the test run on, so EndRealRun below is reached even after a failure; there is
    // no TearDown to do it.
    EXPECT_EQ(first_error, (GLenum)GL_NO_ERROR) << "first at frame " << first_error_frame;
    EndRealRun();
}

} // namespace
