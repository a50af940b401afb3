// A run of many updates over the fake: Esc or the window's close ends it after
// the update it came in, a held key's repeats are no presses, and the keys that
// came meanwhile are acted on after it, one a drain, in their order; its progress
// in the title and on a line; and a held Left said once where it stops.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/live/live_history.h"
#include "app/live/live_keys.h"
#include "app/live/live_run.h"
#include "app/live/live_session.h"
#include "gl/companion_gl.h"
#include "particles/particle_buffers.h"
#include "tests/support/fake/fake.h"

namespace {

const LPARAM REPEAT = (LPARAM)1 << 30;

struct LongRun : testing::Test {
    LiveSession session;

    void SetUp() override
    {
        FakeResetWithGlContext();
        ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
        session.build_number = 1;
        session.builds.good.number = 1;
        session.builds.good.programs = {101, 102};
        session.run.hwnd = FAKE_HWND;
        session.folder_name = "set";
        HistoryOpen(&session.history, 0);
        // The drains the run makes after its updates, one a drain, from the first
        fake.drain_batches.clear();
    }

    // Batches for the drains after updates 1, 2, ...: `at` of them given, the rest empty
    void Arriving(std::vector<std::vector<MSG>> batches) { fake.drain_batches.assign(batches.begin(), batches.end()); }

    int UpdatesRun() { return (int)FakeCallsStartingWith({"glUseProgram(101)"}).size(); }
};

TEST_F(LongRun, EscEndsItAfterTheUpdateItCameInAndOnlyTheQuitIsLeft)
{
    Arriving({{}, {FakeMessage(WM_KEYDOWN, 'S')}, {FakeMessage(WM_KEYDOWN, VK_NEXT, REPEAT)}, {},
              {FakeMessage(WM_KEYDOWN, VK_ESCAPE)}});
    testing::internal::CaptureStdout();
    int done = HistoryRunOn(&session, 1000000, "--at 1000000");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(done, 5);
    EXPECT_EQ(UpdatesRun(), 5);
    EXPECT_EQ(session.frames_run, 5);
    EXPECT_TRUE(session.run.ended);
    EXPECT_EQ(printed, "--at 1000000: ended by Esc after 5 of 1,000,000 updates, at frame 5\n");
    // The S before it is the session's no more: the Esc is left to quit
    ASSERT_EQ(session.run.later.size(), 1u);
    EXPECT_EQ(session.run.later[0].wParam, (WPARAM)VK_ESCAPE);
    KeyRequests requests;
    DrainLiveMessages(FAKE_HWND, &session, &requests);
    EXPECT_TRUE(requests.escape);
    EXPECT_FALSE(requests.save_picture);
}

TEST_F(LongRun, TheWindowsCloseEndsItAndTheQuitIsLeftForTheFrameLoop)
{
    MSG quit = {};
    quit.message = WM_QUIT;
    Arriving({{}, {}, {FakeMessage(WM_KEYDOWN, 'R'), quit}});
    testing::internal::CaptureStdout();
    int done = HistoryRunOn(&session, 500);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(done, 3);
    EXPECT_EQ(printed, "Page Down: ended by the window's close after 3 of 500 updates, at frame 3\n");
    EXPECT_TRUE(session.run.later.empty());
    KeyRequests requests;
    EXPECT_FALSE(DrainLiveMessages(FAKE_HWND, &session, &requests));
    EXPECT_FALSE(requests.restart);
}

TEST_F(LongRun, KeysThatComeDuringItAreActedOnAfterItOneADrainInOrder)
{
    Arriving({{FakeMessage(WM_KEYDOWN, 'S'), FakeMessage(WM_KEYUP, 'S')},
              {FakeMessage(WM_KEYDOWN, VK_PRIOR), FakeMessage(WM_KEYDOWN, VK_PRIOR, REPEAT)},
              {FakeMessage(WM_KEYDOWN, 'R'), FakeMessage(WM_LBUTTONDOWN, 0, (LPARAM)(7 << 16 | 9))}});
    testing::internal::CaptureStdout();
    int done = HistoryRunOn(&session, 4);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(done, 4);
    EXPECT_FALSE(session.run.ended);
    EXPECT_EQ(printed, "");
    // The repeat was no press
    ASSERT_EQ(session.run.later.size(), 5u);
    const std::vector<std::string> expected = {"save", "back to 0 by Page Up", "restart", "click at (9, 7)"};
    std::vector<std::string> acted;
    for (int drain = 0; drain < 6 && (drain == 0 || !session.run.later.empty()); drain++) {
        KeyRequests requests;
        ASSERT_TRUE(DrainLiveMessages(FAKE_HWND, &session, &requests));
        std::string one;
        if (requests.save_picture)
            one += "save";
        if (requests.go_to != NO_JUMP)
            one += "back to " + std::to_string(requests.go_to) + " by " + requests.go_key;
        if (requests.restart)
            one += "restart";
        if (requests.pick)
            one += "click at (" + std::to_string(requests.pick_x) + ", " + std::to_string(requests.pick_y) + ")";
        acted.push_back(one);
    }
    EXPECT_EQ(acted, expected);
}

TEST_F(LongRun, ABackKeyAfterAPageDownInOneDrainWaitsForTheNext)
{
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_HOME), FakeMessage(WM_KEYDOWN, VK_NEXT),
                                  FakeMessage(WM_KEYDOWN, VK_NEXT), FakeMessage(WM_KEYDOWN, VK_LEFT)});
    session.frames_run = 200;
    KeyRequests requests;
    ASSERT_TRUE(DrainLiveMessages(FAKE_HWND, &session, &requests));
    // Home, then on from there
    EXPECT_EQ(requests.go_to, 0);
    EXPECT_EQ(requests.run_on, 2 * PAGE_FRAMES);
    KeyRequests next;
    ASSERT_TRUE(DrainLiveMessages(FAKE_HWND, &session, &next));
    EXPECT_EQ(next.go_to, 199);
    EXPECT_EQ(next.run_on, 0);
}

TEST_F(LongRun, ARunPastASecondSaysHowFarItIsOnALineThenEveryTenAndInTheTitleEveryHalf)
{
    BeginRun(&session, "Home", 5000, 100.0);
    testing::internal::CaptureStdout();
    // An update every 0.3 s, from frame 7,000 on the way to 12,000
    for (int done = 1; done <= 45; done++)
        ASSERT_TRUE(RunGoesOn(&session, done, 7000 + done, 100.0 + 0.3 * done));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Home: 4 of 5,000 updates, at frame 7,004; Esc quits\n"
                       "Home: 38 of 5,000 updates, at frame 7,038; Esc quits\n");
    std::vector<std::string> titles = FakeCallsStartingWith({"SetWindowTextA("});
    ASSERT_EQ(titles.size(), 22u);
    EXPECT_NE(titles[0].find(", zuna-live: set - Home: 2 of 5,000 updates, at frame 7,002 - Esc quits)"), std::string::npos)
        << titles[0];
    EXPECT_TRUE(TakeRunTitled(&session));
    EXPECT_FALSE(TakeRunTitled(&session));
}

TEST_F(LongRun, LeftHeldAtTheSeedSaysItOnce)
{
    session.paused = true;
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_LEFT)});
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_LEFT, REPEAT), FakeMessage(WM_KEYDOWN, VK_LEFT, REPEAT)});
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_LEFT)});
    KeyRequests pressed, held, again;
    DrainLiveMessages(FAKE_HWND, &session, &pressed);
    DrainLiveMessages(FAKE_HWND, &session, &held);
    DrainLiveMessages(FAKE_HWND, &session, &again);
    EXPECT_EQ(pressed.go_to, 0);
    // The repeats change nothing there: no jump, so no line
    EXPECT_EQ(held.go_to, NO_JUMP);
    EXPECT_EQ(held.time_key, nullptr);
    // A press is said again
    EXPECT_EQ(again.go_to, 0);
    // Held from further on, the repeats go back
    session.frames_run = 3;
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_LEFT, REPEAT), FakeMessage(WM_KEYDOWN, VK_LEFT, REPEAT)});
    KeyRequests back;
    DrainLiveMessages(FAKE_HWND, &session, &back);
    EXPECT_EQ(back.go_to, 1);
}

} // namespace
