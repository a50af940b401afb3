/*
 * Runs the whole program through ZunaMain against a fake window system and GL, then checks the
 * exit status and the calls the fake recorded. A test first scripts the fake's answers: a batch of
 * messages for each drain, and where needed key states, program names or failures. The number of
 * empty batches before the one that quits sets how many frames run. SetUp resets the fake, and
 * tests that loop over cases reset it again, since recorded calls and polls add up. Only the frame
 * counter test calls its function directly.
 */
#include <gtest/gtest.h>
#include <stdint.h>

#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/fake/fake.h"
#include "tests/support/allocation_count.h"

// Returns the exit status: 0 after a quit, 1 when start-up fails.
int ZunaMain(int argc, char** argv);

namespace {

struct FrameLoopTest : testing::Test {
    void SetUp() override { FakeReset(); }

    // Empty drains for `frames` frames, then Esc in the drain after the last one.
    int RunFrames(int frames)
    {
        // The first drain comes before frame 1, so RunFrames(1) scripts one empty drain, the
        // frame, then the drain with Esc.
        for (int i = 0; i < frames; i++)
            fake.drain_batches.push_back({});
        // Handling Esc posts WM_QUIT, which the same drain goes on to read, so no further frame
        // runs.
        fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_ESCAPE)});
        testing::internal::CaptureStdout();
        int status = ZunaMain(0, NULL);
        output = testing::internal::GetCapturedStdout();
        return status;
    }

    // Matches by prefix, so a bare function name counts its calls whatever their arguments.
    int Count(const std::string& prefix) { return (int)FakeCallsStartingWith({prefix}).size(); }

    std::string output;
};

TEST_F(FrameLoopTest, QuitWaitingAtFirstDrainRunsNoFrameButAWholeShutdown)
{
    fake.drain_batches.push_back({FakeMessage(WM_QUIT)});
    EXPECT_EQ(ZunaMain(0, NULL), 0);

    EXPECT_EQ(Count("glCreateProgram"), 0);
    EXPECT_EQ(Count("GetAsyncKeyState"), 0);
    EXPECT_EQ(Count("glViewport"), 0);
    EXPECT_EQ(Count("wglSwapLayerBuffers"), 0);
    // The fake numbers buffers, queries and programs from one counter: 1 to 6 are the buffers, 7
    // the query. No program was built, so both program deletes get 0.
    std::vector<std::string> expected_tail = {
        "PeekMessageA((nil), 0, 0, 1)", "glDeleteQueries(1, 7)", "glDeleteBuffers(3, 1 2 3)",
        "glDeleteBuffers(3, 4 5 6)",    "glDeleteProgram(0)",    "glDeleteProgram(0)",
        "wglDeleteContext(0x3003)",
    };
    // Must stop the test here, as the subtraction below would point before the start of a shorter
    // list.
    ASSERT_GE(fake.calls.size(), expected_tail.size());
    EXPECT_EQ(std::vector<std::string>(fake.calls.end() - expected_tail.size(), fake.calls.end()), expected_tail);
}

TEST_F(FrameLoopTest, StartUpRunsInOrderBeforeTheFirstDrain)
{
    fake.drain_batches.push_back({FakeMessage(WM_QUIT)});
    ZunaMain(0, NULL);

    std::vector<std::string> milestones = FakeCallsStartingWith(
        {"CreateWindowExA", "ShowCursor", "GetDC", "wglMakeCurrent", "wglGetProcAddress(glActiveTexture)",
         "wglGetProcAddress(glGetProgramiv)", "glGenBuffers", "glMapBuffer", "glGenQueries", "PeekMessageA"});
    // Four window and context steps, two lookups, two buffer sets, six maps, the query and the
    // first drain make 16. The indexing below relies on it.
    ASSERT_EQ(milestones.size(), 16u);
    EXPECT_EQ(milestones[0].rfind("CreateWindowExA", 0), 0u);
    EXPECT_EQ(milestones[1], "ShowCursor(1)");
    EXPECT_EQ(milestones[2], "GetDC(0x1001)");
    EXPECT_EQ(milestones[3], "wglMakeCurrent(0x2002, 0x3003)");
    EXPECT_EQ(milestones[4], "wglGetProcAddress(glActiveTexture)");
    EXPECT_EQ(milestones[5], "wglGetProcAddress(glGetProgramiv)");
    EXPECT_EQ(milestones[6], "glGenBuffers(3) = 1 2 3");
    EXPECT_EQ(milestones[7], "glGenBuffers(3) = 4 5 6");
    for (int i = 8; i < 14; i++)
        EXPECT_EQ(milestones[i], "glMapBuffer(0x8892, 0x88B9)");
    EXPECT_EQ(milestones[14], "glGenQueries(1) = 7");
    EXPECT_EQ(milestones[15], "PeekMessageA((nil), 0, 0, 1)");
}

TEST_F(FrameLoopTest, OneFrameBuildsDrawsPresentsThenDrains)
{
    EXPECT_EQ(RunFrames(1), 0);

    std::vector<std::string> frame = FakeCallsStartingWith(
        {"PeekMessageA", "GetAsyncKeyState", "glDeleteProgram", "glCreateProgram", "glViewport", "glDrawArrays",
         "wglSwapLayerBuffers", "DispatchMessageA", "PostQuitMessage", "glDeleteQueries", "wglDeleteContext"});
    // The frame's build deletes before it creates, hence the two deletes of 0. The two draws cover
    // 1048576 points each and both precede the swap. The last PeekMessageA belongs to the second
    // drain, which reads the quit that Esc caused.
    std::vector<std::string> expected = {
        "PeekMessageA((nil), 0, 0, 1)",
        "glDeleteProgram(0)",
        "glDeleteProgram(0)",
        "glCreateProgram() = 8",
        "glCreateProgram() = 9",
        "glViewport(0, 0, 1280, 720)",
        "glDrawArrays(0x0, 0, 1048576)",
        "glDrawArrays(0x0, 0, 1048576)",
        "wglSwapLayerBuffers(0x2002, 1)",
        "PeekMessageA((nil), 0, 0, 1)",
        "DispatchMessageA(0x100)",
        "PostQuitMessage(0)",
        "PeekMessageA((nil), 0, 0, 1)",
        "glDeleteQueries(1, 7)",
        "glDeleteProgram(8)",
        "glDeleteProgram(9)",
        "wglDeleteContext(0x3003)",
    };
    EXPECT_EQ(frame, expected);
    // Shutdown deletes the programs but leaves their names in these variables, so they can still
    // be read here.
    EXPECT_EQ(ctrl_prog, 8u);
    EXPECT_EQ(render_prog, 9u);
}

TEST_F(FrameLoopTest, FirstFrameBuildsWithoutPollingAndF5DownRebuildsInEachFrame)
{
    // Polls from frame 2 on: down, down, only the pressed-since bit, down with it, up
    fake.key_states = {(SHORT)0x8000, (SHORT)0x8000, (SHORT)0x0001, (SHORT)0x8001, (SHORT)0x0000};
    EXPECT_EQ(RunFrames(6), 0);

    // Six frames give five polls, because frame 1 has no program yet and builds without asking for
    // the key.
    EXPECT_EQ(fake.key_polls, 5);
    EXPECT_EQ(FakeCallsStartingWith({"GetAsyncKeyState"}), std::vector<std::string>(5, "GetAsyncKeyState(0x74)"));
    // Frames 1 to 5 build; two programs a build
    EXPECT_EQ(Count("glCreateProgram"), 10);
    EXPECT_EQ(Count("wglSwapLayerBuffers"), 6);
    // Each rebuild deletes the two programs it replaces first
    std::vector<std::string> programs = FakeCallsStartingWith({"glDeleteProgram", "glCreateProgram"});
    // Five builds take the names 8 to 17 in pairs. The last pair, 16 and 17, has no rebuild after
    // it and is deleted by shutdown.
    std::vector<std::string> expected = {
        "glDeleteProgram(0)",  "glDeleteProgram(0)",  "glCreateProgram() = 8",  "glCreateProgram() = 9",
        "glDeleteProgram(8)",  "glDeleteProgram(9)",  "glCreateProgram() = 10", "glCreateProgram() = 11",
        "glDeleteProgram(10)", "glDeleteProgram(11)", "glCreateProgram() = 12", "glCreateProgram() = 13",
        "glDeleteProgram(12)", "glDeleteProgram(13)", "glCreateProgram() = 14", "glCreateProgram() = 15",
        "glDeleteProgram(14)", "glDeleteProgram(15)", "glCreateProgram() = 16", "glCreateProgram() = 17",
        "glDeleteProgram(16)", "glDeleteProgram(17)",
    };
    EXPECT_EQ(programs, expected);
}

// What GetAsyncKeyState gives at each poll from frame 2 on, and how many builds follow
TEST_F(FrameLoopTest, F5TapBetweenPollsRebuildsOnceHoldRebuildsEveryFrameNoPressNothing)
{
    struct Case {
        const char* what;
        std::vector<SHORT> polls;
        // Counts frame 1's build too, so it is 1 when no key is pressed.
        int builds;
    };
    // Each poll with 0x8000 or 0x0001 set adds one build, and both bits together still add one. A
    // single tap gives 1 + 1 = 2; a hold over all four polls gives 1 + 4 = 5.
    const Case cases[] = {
        {"no press", {0, 0, 0, 0}, 1},
        {"a tap between two polls", {0, (SHORT)0x0001, 0, 0}, 2},
        {"two taps, each between two polls", {(SHORT)0x0001, 0, (SHORT)0x0001, 0}, 3},
        {"held over four polls", {(SHORT)0x8001, (SHORT)0x8000, (SHORT)0x8000, (SHORT)0x8000}, 5},
        {"held, let go, the next poll sees nothing", {(SHORT)0x8001, (SHORT)0x8000, 0, 0}, 3},
        {"another bit than down or pressed-since", {(SHORT)0x4000, (SHORT)0x0002, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        FakeReset();
        fake.key_states.assign(c.polls.begin(), c.polls.end());
        EXPECT_EQ(RunFrames(5), 0) << c.what;
        EXPECT_EQ(fake.key_polls, 4) << c.what;
        EXPECT_EQ(Count("glCreateProgram"), 2 * c.builds) << c.what;
    }
}

TEST_F(FrameLoopTest, NoProgramFromGlRebuildsEveryFrameUntilOneComes)
{
    // Taken in pairs, the update program first: (0, 20), (0, 21), then (22, 23). A 0 for the
    // update program alone is enough to make the next frame build again.
    fake.program_names = {0, 20, 0, 21, 22, 23};
    fake.key_states = {(SHORT)0x8000, (SHORT)0x8000};
    EXPECT_EQ(RunFrames(4), 0);

    // Frames 1 to 3 build without polling, as GL gave no update program twice; frame 4 polls and F5 is down
    EXPECT_EQ(Count("glCreateProgram"), 8);
    EXPECT_EQ(fake.key_polls, 1);
}

TEST_F(FrameLoopTest, FrameCounterKeepsAlternatingPastTheLargestCount)
{
    // Each step must flip between odd and even. Adding 1 to INT32_MAX would overflow a signed int,
    // and restarting at 1 would give two odd counts in a row, so the count goes on from 2.
    EXPECT_EQ(NextFrameIndex(1), 2);
    EXPECT_EQ(NextFrameIndex(2), 3);
    EXPECT_EQ(NextFrameIndex(INT32_MAX - 1), INT32_MAX);
    // The largest count is odd, so the next frame must be even and positive
    EXPECT_EQ(NextFrameIndex(INT32_MAX), 2);
}

struct StartFailure {
    const char* what;
    bool fail_window;
    bool fail_context;
    std::set<std::string> missing;
    // Which glMapBuffer call the fake lets fail; -1 for none.
    int failed_map;
    const char* line;
    // True where the failure comes after the context was made, which must then be deleted before
    // the program exits.
    bool deletes_context;
};

TEST_F(FrameLoopTest, StartUpWithoutWindowContextOrFunctionSaysWhatIsMissingAndExitsOne)
{
    const StartFailure cases[] = {
        {"no window", true, false, {}, -1, "Cant Open Window -> CreateWindowExA gave no window\n", false},
        {"no context", false, true, {}, -1, "Cant Create GL Context -> wglCreateContext gave no context\n", false},
        {"no glBindBuffer", false, false, {"glBindBuffer"}, -1, "Cant Find GL Function -> glBindBuffer\n", true},
        {"first missing of two",
         false,
         false,
         {"glGetProgramiv", "glAttachShader"},
         -1,
         "Cant Find GL Function -> glAttachShader\n",
         true},
        {"no mapping", false, false, {}, 4, "Cant Map Particle Buffer -> set 1 STREAM_ACC\n", true},
    };
    for (const StartFailure& c : cases) {
        FakeReset();
        fake.fail_window = c.fail_window;
        fake.fail_context = c.fail_context;
        fake.missing_entries = c.missing;
        if (c.failed_map >= 0)
            fake.failed_maps = {c.failed_map};
        // Not reached when start-up fails as it must, which the PeekMessageA count of 0 checks. If
        // start-up went through, this would end the run at its first drain.
        fake.drain_batches.push_back({FakeMessage(WM_QUIT)});

        testing::internal::CaptureStdout();
        int status = ZunaMain(0, NULL);
        std::string out = testing::internal::GetCapturedStdout();

        EXPECT_EQ(status, 1) << c.what;
        // Compares the whole output, so with two functions missing a second line would fail the
        // case.
        EXPECT_EQ(out, c.line) << c.what;
        EXPECT_EQ(Count("PeekMessageA"), 0) << c.what;
        EXPECT_EQ(Count("wglDeleteContext"), c.deletes_context ? 1 : 0) << c.what;
    }
}

TEST_F(FrameLoopTest, MissingEntriesThatNothingCallsDoNotStopTheRun)
{
    // Start-up looks glActiveTexture up as well, yet going without it is accepted, unlike
    // glBindBuffer in the cases above.
    fake.missing_entries = {"glActiveTexture", "glTexImage3D", "glGetBufferSubData"};
    EXPECT_EQ(RunFrames(2), 0);
    EXPECT_EQ(Count("wglSwapLayerBuffers"), 2);
}

TEST_F(FrameLoopTest, FramesAllocateNothing)
{
    // Count from the drain after frame 1 (which builds) to the drain after the last frame
    const int frames = 40;
    for (int i = 0; i < frames; i++)
        fake.drain_batches.push_back({});
    // After 40 empty batches this is drain 41, the one that follows frame 40.
    fake.drain_batches.push_back({FakeMessage(WM_QUIT)});

    // Stays -1 if its drain never comes. The asserts below catch that; otherwise two untouched
    // values would differ by 0 and pass.
    long at_second_drain = -1;
    long at_last_drain = -1;
    // From the second drain on the fake records nothing, so only the system's own allocations count
    fake.on_new_drain = [&]() {
        if (fake.drain_count == 2) {
            fake.recording = false;
            at_second_drain = allocation_count;
        }
        // Drain 2 follows frame 1 and drain 41 follows frame 40, so the difference covers frames 2
        // to 40.
        if (fake.drain_count == frames + 1)
            at_last_drain = allocation_count;
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZunaMain(0, NULL), 0);
    testing::internal::GetCapturedStdout();
    // The callback holds references to this test's locals, so it must not outlive them in the
    // shared fake.
    fake.on_new_drain = nullptr;

    ASSERT_GE(at_second_drain, 0);
    ASSERT_GE(at_last_drain, 0);
    EXPECT_EQ(at_last_drain - at_second_drain, 0);
}

} // namespace
