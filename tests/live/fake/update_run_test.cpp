// The one update run over a range of particles, over the fake: what it reads, draws
// and captures, what it tells gl_work, and that a build's first run and the trace's
// placing are that run; the place program built from the texts given, said to
// gl_work, and never inside a frame's mark.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/live/live_trace.h"
#include "app/live/live_warm_up.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"
#include "tests/support/fake/fake.h"

namespace {

const GLuint NAMES[SET_COUNT][STREAM_COUNT] = {{11, 12, 13}, {21, 22, 23}};
const GLuint CAPTURES[STREAM_COUNT] = {901, 902, 903};

void ResetWithParticleNames()
{
    FakeResetWithGlContext();
    memcpy(particle_buffers, NAMES, sizeof(NAMES));
}

std::string Bound(GLuint buffer)
{
    return "glBindBuffer(0x8892, " + std::to_string(buffer) + ")";
}

std::string Captured(int index, GLuint buffer)
{
    return "glBindBufferBase(0x8C8E, " + std::to_string(index) + ", " + std::to_string(buffer) + ")";
}

// What gl_work said when the draw was issued
GlWork work_at_draw;
void NoteWorkAtDraw(const std::string& call)
{
    if (call.rfind("glDrawArrays(", 0) == 0)
        work_at_draw = GlWorkNow();
}

TEST(UpdateRun, ARunReadsItsSourceSetOverItsRangeAndCapturesIntoItsBuffersOnly)
{
    const struct {
        int source_set;
        int first;
        int count;
        int capture_count;
        GlWorkKind work;
        int work_item;
    } cases[] = {
        {0, 0, PARTICLE_COUNT, STREAM_COUNT, GL_WORK_UPDATE_PASS, 0},
        {1, 0, 1, STREAM_COUNT, GL_WORK_FIRST_RUN, PROGRAM_UPDATE},
        {1, 7, 1, 1, GL_WORK_DRAW_PASS, 0},
        {0, 1000, 24, 2, GL_WORK_UPDATE_PASS, 0},
    };
    for (const auto& c : cases) {
        const std::string name = "set " + std::to_string(c.source_set) + " from " + std::to_string(c.first) + ", " +
                                 std::to_string(c.count) + " particles, " + std::to_string(c.capture_count) +
                                 " captures";
        ResetWithParticleNames();
        work_at_draw = GlWork();
        fake.on_call = NoteWorkAtDraw;
        RunParticleUpdate({.program = 7,
                           .source_set = c.source_set,
                           .captures = CAPTURES,
                           .capture_count = c.capture_count,
                           .first = c.first,
                           .count = c.count,
                           .work = c.work,
                           .work_item = c.work_item});
        fake.on_call = nullptr;

        // The range reaches the draw, once
        EXPECT_EQ(FakeCallsStartingWith({"glDrawArrays("}),
                  std::vector<std::string>{"glDrawArrays(0x0, " + std::to_string(c.first) + ", " +
                                           std::to_string(c.count) + ")"})
            << name;
        // Every stream of the source set is read, none of the other set's
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            EXPECT_EQ(FakeCallsStartingWith({Bound(NAMES[c.source_set][stream])}).size(), 1u) << name;
            EXPECT_TRUE(FakeCallsStartingWith({Bound(NAMES[1 - c.source_set][stream])}).empty()) << name;
        }
        // Output i into capture i, and nothing else captured
        std::vector<std::string> expected_captures;
        for (int i = 0; i < c.capture_count; i++)
            expected_captures.push_back(Captured(i, CAPTURES[i]));
        EXPECT_EQ(FakeCallsStartingWith({"glBindBufferBase("}), expected_captures) << name;
        EXPECT_EQ(work_at_draw.kind, c.work) << name;
        EXPECT_EQ(work_at_draw.item, c.work_item) << name;
        // Carried out before it returns: sent on, then its count waited for
        ASSERT_GE(fake.calls.size(), 2u);
        EXPECT_EQ(fake.calls[fake.calls.size() - 2], "glFlush()") << name;
        EXPECT_EQ(fake.calls.back().rfind("glGetQueryObjectuiv(", 0), 0u) << name;
        // Left as the frame's passes leave the GL
        EXPECT_EQ(fake.gl.program, 0u) << name;
        EXPECT_FALSE(fake.gl.rasterizer_discard) << name;
        EXPECT_FALSE(fake.gl.feedback_active) << name;
        EXPECT_FALSE(fake.gl.query_active) << name;
        for (int stream = 0; stream < STREAM_COUNT; stream++)
            EXPECT_FALSE(fake.gl.attrib_enabled[stream]) << name;
    }
}

// The calls from the first that starts with `from` to the first after it that
// starts with `to`, both included
std::vector<std::string> CallsBetween(const std::string& from, const std::string& to)
{
    std::vector<std::string> calls;
    bool in = false;
    for (const std::string& call : fake.calls) {
        in = in || call.rfind(from, 0) == 0;
        if (!in)
            continue;
        calls.push_back(call);
        if (call.rfind(to, 0) == 0)
            break;
    }
    return calls;
}

TEST(UpdateRun, ABuildsFirstRunIsTheUpdateRunOverParticleZeroIntoScratchBuffers)
{
    ResetWithParticleNames();
    SetPrograms programs;
    programs.update = 7;
    programs.draw = 8;
    WarmUpPrograms(programs, 1);
    std::vector<std::string> warm_up = CallsBetween("glUseProgram(7)", "glGetQueryObjectuiv(");
    // The scratch buffers it captured into, by the calls
    GLuint scratch[STREAM_COUNT] = {};
    for (const std::string& call : FakeCallsStartingWith({"glBindBufferBase(0x8C8E, "})) {
        unsigned index = 0, buffer = 0;
        if (sscanf(call.c_str(), "glBindBufferBase(0x8C8E, %u, %u)", &index, &buffer) == 2 && buffer != 0 &&
            index < STREAM_COUNT && scratch[index] == 0)
            scratch[index] = buffer;
    }

    ResetWithParticleNames();
    // As a build's first run would be asked for by name
    RunParticleUpdate({.program = 7, .source_set = 1, .captures = scratch, .capture_count = STREAM_COUNT, .count = 1,
                       .work = GL_WORK_FIRST_RUN, .work_item = PROGRAM_UPDATE});
    EXPECT_EQ(warm_up, fake.calls);
}

// A build numbered `number` whose rendervs.fx is text
LiveBuild BuildWithVertexStage(int number, const std::string& text)
{
    LiveBuild build;
    build.number = number;
    build.texts.files[FILE_RENDER_VERTEX].bytes.assign(text.begin(), text.end());
    build.texts.files[FILE_RENDER_VERTEX].bytes.push_back(0);
    return build;
}

// What gl_work said at each compile and link
std::vector<std::pair<GlWorkKind, int>> builds_said;
void NoteBuildSaid(const std::string& call)
{
    if (call.rfind("glCompileShader(", 0) == 0 || call.rfind("glLinkProgram(", 0) == 0)
        builds_said.push_back({GlWorkNow().kind, GlWorkNow().item});
}

TEST(UpdateRun, ThePlaceProgramIsTheGivenVertexStageAloneSaidToGlWorkAndRunOnce)
{
    ResetWithParticleNames();
    builds_said.clear();
    work_at_draw = GlWork();
    fake.on_call = [](const std::string& call) {
        NoteBuildSaid(call);
        NoteWorkAtDraw(call);
    };
    LiveTrace trace;
    const std::string text = "// the build's own rendervs.fx, not the file on disk\nvoid main() {}\n";
    LiveBuild build = BuildWithVertexStage(3, text);
    EXPECT_TRUE(PreparePlace(&trace, &build));
    fake.on_call = nullptr;
    // Its first run, where the driver finishes compiling it, is the preparation's
    EXPECT_EQ(FakeCallsStartingWith({"glDrawArrays("}), std::vector<std::string>{"glDrawArrays(0x0, 0, 1)"});
    EXPECT_EQ(work_at_draw.kind, GL_WORK_FIRST_RUN);
    EXPECT_EQ(work_at_draw.item, PROGRAM_RENDER);
    EXPECT_EQ(fake.gl.feedback_binding[0], 0u);
    EXPECT_NE(build.place_program, 0u);
    ASSERT_EQ(fake.shader_sources.size(), 1u);
    EXPECT_EQ(fake.shader_sources.begin()->second, text);
    EXPECT_EQ(fake.varyings[build.place_program], std::vector<std::string>{"gl_Position"});
    const std::vector<std::pair<GlWorkKind, int>> expected = {{GL_WORK_COMPILE, FILE_RENDER_VERTEX},
                                                              {GL_WORK_LINK, GL_WORK_OWN}};
    EXPECT_EQ(builds_said, expected);

    // Made once a build: the next frame's preparation builds nothing
    fake.calls.clear();
    EXPECT_TRUE(PreparePlace(&trace, &build));
    EXPECT_TRUE(FakeCallsStartingWith({"glCompileShader(", "glLinkProgram("}).empty());
    EndTrace(&trace);
    DeleteBuild(&build);
}

TEST(UpdateRun, TheMarkPlacesTheTracedParticleAloneAndNeverCompiles)
{
    ResetWithParticleNames();
    LiveTrace trace;
    trace.particle = 7;
    LiveBuild prepared = BuildWithVertexStage(2, "void main() {}\n");
    ASSERT_TRUE(PreparePlace(&trace, &prepared));
    fake.calls.clear();
    MarkParticle(&trace, prepared, 1);
    EXPECT_TRUE(FakeCallsStartingWith({"glCreateShader(", "glCompileShader(", "glLinkProgram("}).empty());
    EXPECT_EQ(FakeCallsStartingWith({"glDrawArrays("}), std::vector<std::string>{"glDrawArrays(0x0, 7, 1)"});
    EXPECT_EQ(FakeCallsStartingWith({"glBindBufferBase(0x8C8E, 0, " + std::to_string(trace.place_buffer)}).size(),
              1u);
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        EXPECT_EQ(FakeCallsStartingWith({Bound(NAMES[1][stream])}).size(), 1u);

    // A build the place was not made for draws no mark and builds nothing in the frame
    fake.calls.clear();
    LiveBuild unprepared = BuildWithVertexStage(3, "void main() {}\n");
    MarkParticle(&trace, unprepared, 1);
    EXPECT_TRUE(fake.calls.empty()) << fake.calls.front();
    EndTrace(&trace);
    DeleteBuild(&prepared);
}

} // namespace
