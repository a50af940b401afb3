/*
 * Checks the OpenGL calls of a particle frame: an update pass that reads one buffer set and
 * captures into the other, then a draw pass that reads the captured set. Buffers, programs and the
 * query are plain numbers put straight into the globals the passes read, so no shader is built and
 * no buffer filled. One test compares whole frames with a generated call list, while the others
 * look at the fake's GL state or at the order of a few calls.
 */
#include <gtest/gtest.h>
#include <stdint.h>

#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/fake/fake.h"

namespace {

// Buffer names by set and stream, the update and draw programs, and the query.
const GLuint NAMES[2][3] = {{11, 12, 13}, {21, 22, 23}};
// All names differ from each other and from the buffer names, so a mixed-up object shows in the
// log.
const GLuint CTRL = 5, RENDER = 6, QUERY = 9;

struct PassesTest : testing::Test {
    void SetUp() override
    {
        FakeResetWithGlContext();
        // Copies raw bytes, so particle_buffers must keep the same layout: set first, then stream.
        memcpy(particle_buffers, NAMES, sizeof(NAMES));
        ctrl_prog = CTRL;
        render_prog = RENDER;
        tf_query = QUERY;
    }
};

std::vector<std::string> ExpectedFrame(int source, int destination)
{
    std::vector<std::string> calls = {
        "glViewport(0, 0, 1280, 720)",
        "glClearColor(0, 0, 0, 0)",
        "glClear(0x4100)",
        "glUseProgram(5)",
        "glEnable(0x8C89)",
    };
    // glVertexAttribPointer takes whatever buffer is bound to GL_ARRAY_BUFFER at that moment, so
    // the bind must come first; binding 0 afterwards does not undo it. In frame 1, stream 0 reads
    // buffer 11 and is captured into buffer 21.
    for (int i = 0; i < 3; i++) {
        calls.push_back("glEnableVertexAttribArray(" + std::to_string(i) + ")");
        calls.push_back("glBindBuffer(0x8892, " + std::to_string(NAMES[source][i]) + ")");
        calls.push_back("glVertexAttribPointer(" + std::to_string(i) + ", 4, 0x1406, 0, 0, (nil))");
        calls.push_back("glBindBufferBase(0x8C8E, " + std::to_string(i) + ", " + std::to_string(NAMES[destination][i]) +
                        ")");
        calls.push_back("glBindBuffer(0x8892, 0)");
    }
    // Rasterizer discard (0x8C89) stays on for the whole capture, so the update draws nothing.
    // Reading GL_QUERY_RESULT (0x8866) waits for the query to finish, and that wait comes before
    // the draw program is bound.
    std::vector<std::string> rest = {
        "glBeginQuery(0x8C88, 9)",
        "glBeginTransformFeedback(0x0)",
        "glDrawArrays(0x0, 0, 1048576)",
        "glEndTransformFeedback()",
        "glEndQuery(0x8C88)",
        "glDisableVertexAttribArray(0)",
        "glDisableVertexAttribArray(1)",
        "glDisableVertexAttribArray(2)",
        "glDisable(0x8C89)",
        "glUseProgram(0)",
        "glFlush()",
        "glGetQueryObjectuiv(9, 0x8866)",
        "glUseProgram(6)",
    };
    calls.insert(calls.end(), rest.begin(), rest.end());
    // Reads the set just written and binds no feedback buffer: frame 1 draws from 21, 22 and 23.
    for (int i = 0; i < 3; i++) {
        calls.push_back("glEnableVertexAttribArray(" + std::to_string(i) + ")");
        calls.push_back("glBindBuffer(0x8892, " + std::to_string(NAMES[destination][i]) + ")");
        calls.push_back("glVertexAttribPointer(" + std::to_string(i) + ", 4, 0x1406, 0, 0, (nil))");
        calls.push_back("glBindBuffer(0x8892, 0)");
    }
    std::vector<std::string> end = {
        "glDrawArrays(0x0, 0, 1048576)",
        "glDisableVertexAttribArray(0)",
        "glDisableVertexAttribArray(1)",
        "glDisableVertexAttribArray(2)",
        "glUseProgram(0)",
    };
    calls.insert(calls.end(), end.begin(), end.end());
    return calls;
}

TEST_F(PassesTest, FramesReadOneSetAndWriteTheOtherByParity)
{
    // Odd frames go from set 0 to set 1, even ones back. INT32_MAX is odd, so the index after it
    // must act as even; otherwise two frames in a row would read the same set and lose an update.
    const struct {
        int frame_index;
        int source;
        int destination;
    } cases[] = {
        {1, 0, 1}, {2, 1, 0}, {3, 0, 1}, {INT32_MAX - 1, 1, 0}, {INT32_MAX, 0, 1}, {NextFrameIndex(INT32_MAX), 1, 0},
    };
    for (const auto& c : cases) {
        fake.calls.clear();
        RenderFrame(c.frame_index);
        EXPECT_EQ(fake.calls, ExpectedFrame(c.source, c.destination)) << "frame " << c.frame_index;
    }
}

// The passes switch off what they switched on and leave their buffers bound:
// each frame binds every buffer it uses again.
TEST_F(PassesTest, EachPassEndsWithNothingActiveAndItsBuffersStillBound)
{
    RunSimulationPass(ctrl_prog, {0, 1});
    EXPECT_EQ(fake.gl.program, 0u);
    EXPECT_FALSE(fake.gl.rasterizer_discard);
    EXPECT_FALSE(fake.gl.feedback_active);
    EXPECT_FALSE(fake.gl.query_active);
    EXPECT_EQ(fake.gl.array_buffer, 0u);
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(fake.gl.attrib_enabled[i]);
        // The attribute still names its buffer although GL_ARRAY_BUFFER is 0, because the two
        // bindings are separate.
        EXPECT_EQ(fake.gl.attrib_buffer[i], NAMES[0][i]);
        EXPECT_EQ(fake.gl.feedback_binding[i], NAMES[1][i]);
    }
    // glBindBufferBase also sets the general feedback binding, so the last stream's buffer, 23, is
    // left there.
    EXPECT_EQ(fake.gl.feedback_buffer, NAMES[1][2]);

    RunDrawPass(render_prog, 1);
    EXPECT_EQ(fake.gl.program, 0u);
    EXPECT_FALSE(fake.gl.rasterizer_discard);
    EXPECT_EQ(fake.gl.array_buffer, 0u);
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(fake.gl.attrib_enabled[i]);
        EXPECT_EQ(fake.gl.attrib_buffer[i], NAMES[1][i]);
        // The draw pass does not touch these, so they still hold the set the update captured into,
        // which is now also the set being read.
        EXPECT_EQ(fake.gl.feedback_binding[i], NAMES[1][i]);
    }
}

TEST_F(PassesTest, TransformFeedbackRunsWhollyInsideTheQueryAndTheWaitComesBeforeTheDraw)
{
    RenderFrame(1);
    // Gives the index of the first match. The texts looked up occur once in a frame, unlike
    // glDrawArrays, whose two calls log the same text.
    auto at = [](const std::string& call) {
        return std::find(fake.calls.begin(), fake.calls.end(), call) - fake.calls.begin();
    };
    EXPECT_LT(at("glBeginQuery(0x8C88, 9)"), at("glBeginTransformFeedback(0x0)"));
    EXPECT_LT(at("glEndTransformFeedback()"), at("glEndQuery(0x8C88)"));
    EXPECT_LT(at("glFlush()"), at("glGetQueryObjectuiv(9, 0x8866)"));
    EXPECT_LT(at("glGetQueryObjectuiv(9, 0x8866)"), at("glUseProgram(6)"));
    // Nothing past the two passes: no buffer made, mapped or copied in a frame
    EXPECT_TRUE(FakeCallsStartingWith({"glGenBuffers", "glBufferData", "glMapBuffer", "glGetBufferSubData",
                                       "glBindVertexArray", "glGenVertexArrays"})
                    .empty());
}

} // namespace
