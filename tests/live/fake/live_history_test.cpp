// zuna-live's going back, over the fake: which states a budget keeps, which one a
// frame is made again from, the update of the build that made each frame, the
// programs of past builds kept, the frame the watchdog names meanwhile, and the
// frame before the one shown made again for an inspect only when it must be.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/live/live_build.h"
#include "app/live/live_diagnoses.h"
#include "app/live/live_frame.h"
#include "app/live/live_history.h"
#include "app/live/live_session.h"
#include "app/live/live_watchdog.h"
#include "app/run_supervision.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "tests/support/fake/fake.h"

namespace {

const GLuint NAMES[2][3] = {{11, 12, 13}, {21, 22, 23}};

// Build b's programs are b01 (the update) and b02 (the draw)
SetPrograms ProgramsOfBuild(int build)
{
    return {(GLuint)(build * 100 + 1), (GLuint)(build * 100 + 2)};
}

std::vector<int> Frames(const std::vector<KeptState>& states)
{
    std::vector<int> frames;
    for (const KeptState& state : states)
        frames.push_back(state.frame);
    return frames;
}

std::vector<int> Every(int step, int last)
{
    std::vector<int> frames;
    for (int frame = 0; frame <= last; frame += step)
        frames.push_back(frame);
    return frames;
}

struct GoingBack : testing::Test {
    LiveSession session;

    void SetUp() override
    {
        FakeResetWithGlContext();
        ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
        memcpy(particle_buffers, NAMES, sizeof(NAMES));
        session.build_number = 1;
        session.builds.good.number = 1;
        session.builds.good.programs = ProgramsOfBuild(1);
    }

    void Open(int budget_mib)
    {
        HistoryOpen(&session.history, budget_mib);
        HistoryFromSeed(&session);
    }

    // A new good build, handed over as live_build does: the one before stays
    // with the session, the one before that goes to the history
    void Rebuild()
    {
        LiveBuild build;
        build.number = ++session.build_number;
        build.programs = ProgramsOfBuild(build.number);
        HistoryBuildReplaced(&session, std::move(session.builds.previous));
        session.builds.previous = std::move(session.builds.good);
        session.builds.good = std::move(build);
    }

    GLuint DrawShown() { return HistoryShownBuild(&session)->programs.draw; }

    std::string Go(int target, const char* key = "Left")
    {
        testing::internal::CaptureStdout();
        HistoryGoTo(&session, target, key);
        return testing::internal::GetCapturedStdout();
    }

    // The update programs run since the last call, in order
    std::vector<GLuint> UpdatesRun()
    {
        std::vector<GLuint> programs;
        for (const std::string& call : FakeCallsStartingWith({"glUseProgram("})) {
            GLuint program = (GLuint)atoi(call.c_str() + strlen("glUseProgram("));
            if (program != 0)
                programs.push_back(program);
        }
        fake.calls.clear();
        return programs;
    }

    // Buffers given a state's storage so far
    int StatesAllocated()
    {
        return (int)FakeCallsStartingWith({"glBufferData(0x8F37, " + std::to_string((long long)STATE_BYTES)}).size();
    }
};

TEST_F(GoingBack, TheBudgetKeepsStatesAtASpacingThatDoublesAsTheyFillIt)
{
    struct Case {
        int budget_mib;
        int frames;
        std::vector<int> kept;
    };
    const Case cases[] = {
        // 21 states, 18 of them at spacing
        {1024, 17, Every(1, 17)},
        {1024, 18, Every(2, 18)},
        {1024, 40, Every(4, 40)},
        {1024, 1000, Every(64, 1000)},
        // One state: the seed alone
        {48, 30, {0}},
        // Three: two at spacing, one for the frames a jump makes
        {144, 5, {0, 4}},
        {144, 9, {0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--history " + std::to_string(c.budget_mib) + ", " + std::to_string(c.frames) + " frames");
        session = LiveSession();
        SetUp();
        Open(c.budget_mib);
        fake.recording = false;
        HistoryRunOn(&session, c.frames);
        fake.recording = true;
        EXPECT_EQ(Frames(session.history.kept), c.kept);
        EXPECT_EQ(HistoryNewest(session.history), c.frames);
    }
}

TEST_F(GoingBack, AFrameIsMadeAgainFromTheNearestStateAtOrBeforeIt)
{
    Open(1024);
    HistoryRunOn(&session, 40);
    fake.calls.clear();
    // Kept every 4 frames: 39 from 36, and 37 and 38 made on the way
    EXPECT_EQ(Go(39), "Left: frame 39 made by build 1, paused; 3 updates from the state kept at frame 36\n");
    EXPECT_EQ(UpdatesRun(), (std::vector<GLuint>{101, 101, 101}));
    EXPECT_EQ(Frames(session.history.made_again), (std::vector<int>{37, 38}));
    struct Case {
        int target;
        int nearest;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {35, 32}, {36, 36}, {37, 37}, {38, 38}, {39, 38}, {40, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(NearestKept(session.history, c.target).frame, c.nearest) << "frame " << c.target;
    // A frame made on the way is a copy, and the one before it is made again from further back
    EXPECT_EQ(Go(38), "Left: frame 38 made by build 1, paused; 0 updates from the state kept at frame 38\n");
    EXPECT_EQ(UpdatesRun(), (std::vector<GLuint>{}));
    EXPECT_EQ(Go(35), "Left: frame 35 made by build 1, paused; 3 updates from the state kept at frame 32\n");
    EXPECT_EQ(Go(0, "Home"), "Home: frame 0, the seed, paused\n");
    EXPECT_EQ(Go(41, "Page Down"), "Page Down: frame 41 is past the newest frame made, 40\n");
    EXPECT_EQ(session.frames_run, 0);
    EXPECT_TRUE(session.paused);
}

TEST_F(GoingBack, NoBudgetOrLessThanAStateTurnsGoingBackOff)
{
    struct Case {
        int budget_mib;
        std::string line;
    };
    const Case cases[] = {
        {0, "Left: going back is off (--history 0)\n"},
        {47, "Left: going back is off: --history 47 holds less than one state of 48 MiB\n"},
    };
    for (const Case& c : cases) {
        session = LiveSession();
        SetUp();
        Open(c.budget_mib);
        HistoryRunOn(&session, 3);
        fake.calls.clear();
        EXPECT_EQ(Go(2), c.line);
        EXPECT_EQ(session.frames_run, 3);
        // Nothing kept, nothing copied
        EXPECT_TRUE(fake.calls.empty());
        EXPECT_TRUE(session.history.kept.empty());
    }
}

TEST_F(GoingBack, TheBudgetIsNeverPassedHoweverTheFramesAreWalked)
{
    for (int budget_mib : {48, 144, 1024}) {
        SCOPED_TRACE("--history " + std::to_string(budget_mib));
        session = LiveSession();
        SetUp();
        Open(budget_mib);
        int slots = budget_mib / STATE_MIB;
        HistoryRunOn(&session, 90);
        int allocated = StatesAllocated();
        fake.calls.clear();
        // Back and forth: steps back, jumps, and playing on from a frame gone back to
        for (int target : {89, 88, 87, 60, 59, 30, 2, 1, 0, 70}) {
            Go(target);
            EXPECT_EQ(session.frames_run, target);
            allocated += StatesAllocated();
            fake.calls.clear();
        }
        HistoryRunOn(&session, 50);
        allocated += StatesAllocated();
        EXPECT_EQ(HistoryNewest(session.history), 120);
        EXPECT_LE((int)(session.history.kept.size() + session.history.made_again.size()), slots);
        EXPECT_EQ(allocated, slots);
    }
}

TEST_F(GoingBack, EachFrameIsMadeAgainByTheBuildThatMadeItAndDrawnByIt)
{
    Open(1024);
    HistoryRunOn(&session, 18);
    Rebuild();
    HistoryRunOn(&session, 22);
    fake.calls.clear();
    // Kept every 4 frames: 19 from 16, over the rebuild
    EXPECT_EQ(Go(19), "Left: frame 19 made by build 2, paused; 3 updates from the state kept at frame 16\n");
    EXPECT_EQ(UpdatesRun(), (std::vector<GLuint>{101, 101, 201}));
    EXPECT_EQ(DrawShown(), 202u);
    EXPECT_EQ(Go(18), "Left: frame 18 made by build 1, paused; 0 updates from the state kept at frame 18\n");
    EXPECT_EQ(DrawShown(), 102u);
    // Played on from there, the build drawn now runs, and the frames after are forgotten
    HistoryRunOn(&session, 1);
    EXPECT_EQ(UpdatesRun(), (std::vector<GLuint>{201}));
    EXPECT_EQ(HistoryNewest(session.history), 19);
    EXPECT_EQ(DrawShown(), 202u);
    EXPECT_EQ(Go(17), "Left: frame 17 made by build 1, paused; 0 updates from the state kept at frame 17\n");
    // Frame 19 is now the one build 2 made from 18
    EXPECT_EQ(Go(19), "Left: frame 19 made by build 2, paused; 3 updates from the state kept at frame 16\n");
    EXPECT_EQ(UpdatesRun(), (std::vector<GLuint>{101, 101, 201}));
}

TEST_F(GoingBack, TheProgramsOfTheLastEightBuildsAreKept)
{
    Open(1024);
    // Builds 1 to 12, two frames each
    HistoryRunOn(&session, 2);
    for (int build = 2; build <= 12; build++) {
        Rebuild();
        HistoryRunOn(&session, 2);
    }
    // Builds 1 to 4 gone, 5 to 12 held
    std::vector<std::string> deleted = FakeCallsStartingWith({"glDeleteProgram("});
    // The first rebuild had no build before the good one to hand over
    EXPECT_EQ(deleted, (std::vector<std::string>{"glDeleteProgram(0)", "glDeleteProgram(0)", "glDeleteProgram(101)",
                                                 "glDeleteProgram(102)", "glDeleteProgram(201)", "glDeleteProgram(202)",
                                                 "glDeleteProgram(301)", "glDeleteProgram(302)", "glDeleteProgram(401)",
                                                 "glDeleteProgram(402)"}));
    fake.calls.clear();
    EXPECT_EQ(Go(8), "Left: frame 8 cannot be made again: build 4's programs are no longer kept (the last 8 builds' "
                     "are)\n");
    EXPECT_EQ(session.frames_run, 24);
    EXPECT_TRUE(FakeCallsStartingWith({"glCopyBufferSubData("}).empty());
    // Kept every 2 frames: frame 9, build 5's second, from frame 8
    EXPECT_EQ(Go(10), "Left: frame 10 made by build 5, paused; 0 updates from the state kept at frame 10\n");
    EXPECT_EQ(Go(9), "Left: frame 9 made by build 5, paused; 1 update from the state kept at frame 8\n");
    EXPECT_EQ(UpdatesRun(), (std::vector<GLuint>{501}));
    EXPECT_EQ(DrawShown(), 502u);
}

// What the watchdog's and the supervision's lines would say as each update begins
std::vector<std::string> watched;

void NoteWatched(const std::string& call)
{
    if (call.rfind("glBeginTransformFeedback(", 0) != 0)
        return;
    char supervision[256];
    DescribeGlWorkNow(supervision, sizeof(supervision));
    watched.push_back(WatchedNow(12.0) + "; " + supervision);
}

TEST_F(GoingBack, TheWatchdogNamesTheFrameMadeAgainAndItsBuild)
{
    Open(1024);
    HistoryRunOn(&session, 18);
    Rebuild();
    HistoryRunOn(&session, 22);
    // As the frame loop leaves it after drawing frame 40
    SayGlFrame(40, GL_WORK_DRAW_PASS, 2);
    watched.clear();
    fake.on_call = NoteWatched;
    Go(19);
    HistoryRunOn(&session, 2);
    fake.on_call = nullptr;
    const char* again = ", made again from the state kept at frame 16, has been in the update (tfvs.fx) for 12.0 s";
    EXPECT_EQ(watched,
              (std::vector<std::string>{
                  "frame 17 of build 1" + std::string(again) + "; running frame 17's update pass, ctrl_prog (tfvs.fx)",
                  "frame 18 of build 1" + std::string(again) + "; running frame 18's update pass, ctrl_prog (tfvs.fx)",
                  "frame 19 of build 2" + std::string(again) + "; running frame 19's update pass, ctrl_prog (tfvs.fx)",
                  "frame 20 of build 2 has been in the update (tfvs.fx) for 12.0 s; running frame 20's "
                  "update pass, ctrl_prog (tfvs.fx)",
                  "frame 21 of build 2 has been in the update (tfvs.fx) for 12.0 s; running frame 21's "
                  "update pass, ctrl_prog (tfvs.fx)",
              }));
}

// What the supervision's line would name now
void NoteSupervision()
{
    char supervision[256];
    DescribeGlWorkNow(supervision, sizeof(supervision));
    watched.push_back(supervision);
}

void NoteClear(const std::string& call)
{
    if (call.rfind("glClear(", 0) == 0)
        NoteSupervision();
}

TEST_F(GoingBack, TheClearBetweenTwoFramesPassesIsNamedForThePassItStarts)
{
    Open(1024);
    HistoryRunOn(&session, 10);
    StartDrawQueries(&session.diagnoses.queries);
    StartDiagnoses(&session, false);
    GlWindow window = {FAKE_HWND, FAKE_HDC, FAKE_HGLRC};
    watched.clear();
    fake.on_call = NoteClear;
    unsigned primitives = 0;
    FrameFindings found;
    // Two frames made and drawn, then a jump back drawn paused
    RunLiveFrame(&window, &session, true, NULL, false, &primitives, &found);
    RunLiveFrame(&window, &session, true, NULL, false, &primitives, &found);
    Go(7);
    RunLiveFrame(&window, &session, false, NULL, false, &primitives, &found);
    fake.on_call = nullptr;
    EXPECT_EQ(watched, (std::vector<std::string>{"running frame 11's update pass, ctrl_prog (tfvs.fx)",
                                                 "running frame 12's update pass, ctrl_prog (tfvs.fx)",
                                                 "running frame 7's draw pass, render_prog (rendervs.fx, rendergs.fx, "
                                                 "renderfs.fx)"}));
}

void NoteDraw(const std::string& call)
{
    if (call.rfind("glDrawArrays(", 0) == 0 && !fake.gl.rasterizer_discard)
        NoteSupervision();
}

TEST_F(GoingBack, TheDrawOfAFrameJumpedToNamesThatFrame)
{
    Open(1024);
    HistoryRunOn(&session, 10);
    GlWindow window = {FAKE_HWND, FAKE_HDC, FAKE_HGLRC};
    watched.clear();
    fake.on_call = NoteDraw;
    for (int target : {7, 0}) {
        Go(target);
        unsigned primitives = 0;
        FrameFindings found;
        RunLiveFrame(&window, &session, false, NULL, false, &primitives, &found);
    }
    fake.on_call = nullptr;
    EXPECT_EQ(watched, (std::vector<std::string>{"running frame 7's draw pass, render_prog (rendervs.fx, rendergs.fx, "
                                                 "renderfs.fx)",
                                                 "running frame 0's draw pass, render_prog (rendervs.fx, rendergs.fx, "
                                                 "renderfs.fx)"}));
}

// The fake's place programs put every particle where their vertex stage says:
// each text of rendervs.fx below draws all of them at one clip position
struct Placing {
    const char* vertex_text;
    float x, y;
};
const Placing PLACINGS[] = {{"// the galaxy\n", 0.5f, 0.5f},
                            {"// every point to the lower left\n", -0.75f, -0.75f},
                            {"// every point to the upper left\n", -0.5f, 0.75f}};

void PlaceByVertexStage(const std::string& call)
{
    unsigned mode = 0;
    int first = 0, count = 0;
    // The update's programs are the fixture's names, with no shader of the fake's
    auto shaders = fake.attached_shaders.find(fake.gl.program);
    if (sscanf(call.c_str(), "glDrawArrays(0x%X, %d, %d)", &mode, &first, &count) != 3 || !fake.gl.rasterizer_discard ||
        shaders == fake.attached_shaders.end())
        return;
    const std::string& text = fake.shader_sources[shaders->second.front()];
    for (const Placing& placing : PLACINGS) {
        if (text != placing.vertex_text)
            continue;
        const float clip[4] = {placing.x, placing.y, 0.0f, 1.0f};
        std::vector<unsigned char>& store = fake.stores[fake.gl.feedback_binding[0]];
        store.resize((size_t)count * sizeof(clip));
        for (int i = 0; i < count; i++)
            memcpy(&store[(size_t)i * sizeof(clip)], clip, sizeof(clip));
    }
}

TEST_F(GoingBack, AFrameJumpedToIsMarkedAndPickedWhereItsOwnBuildDrawsIt)
{
    Open(1024);
    // Particle 7's line reads its streams
    for (const auto& set : NAMES)
        for (GLuint name : set)
            fake.stores[name].assign(8 * 16, 0);
    // Builds 1 to 3, each with its own rendervs.fx: frames 1-18, 19-30 and 31-40
    const int last_frames[] = {18, 30, 40};
    for (int build = 1; build <= 3; build++) {
        if (build > 1)
            Rebuild();
        const char* text = PLACINGS[build - 1].vertex_text;
        session.builds.good.texts.files[FILE_RENDER_VERTEX].bytes.assign(text, text + strlen(text) + 1);
        fake.recording = false;
        HistoryRunOn(&session, last_frames[build - 1] - session.frames_run);
        fake.recording = true;
    }
    GlWindow window = {FAKE_HWND, FAKE_HDC, FAKE_HGLRC};
    fake.on_call = PlaceByVertexStage;
    struct Case {
        int target;
        GLuint draw;
        // The cross's two bars, and the click's line, where the frame's build draws particle 7
        std::vector<std::string> cross;
        std::string picked;
    };
    const Case cases[] = {
        // Build 1's frame after two builds since: its vertex stage, not the newest's, places it
        {10, 102, {"glScissor(948, 538, 25, 2)", "glScissor(959, 527, 2, 25)"}, "drawn at (960.0, 180.0)"},
        // Build 2's, the one before the good one
        {25, 202, {"glScissor(148, 88, 25, 2)", "glScissor(159, 77, 2, 25)"}, "drawn at (160.0, 630.0)"},
        {35, 302, {"glScissor(308, 628, 25, 2)", "glScissor(319, 617, 2, 25)"}, "drawn at (320.0, 90.0)"},
        // Build 1's again: its place program, made once, placing still
        {5, 102, {"glScissor(948, 538, 25, 2)", "glScissor(959, 527, 2, 25)"}, "drawn at (960.0, 180.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.target));
        session.trace.particle = 7;
        Go(c.target, "Page Up");
        fake.calls.clear();
        unsigned primitives = 0;
        FrameFindings found;
        RunLiveFrame(&window, &session, false, NULL, false, &primitives, &found);
        EXPECT_EQ(FakeCallsStartingWith({"glUseProgram(" + std::to_string(c.draw) + ")"}).size(), 1u);
        EXPECT_EQ(FakeCallsStartingWith({"glScissor("}), c.cross);
        // Every particle is drawn at one point: a click beside it picks the first, and says how far
        int x = 0, y = 0;
        ASSERT_EQ(sscanf(c.picked.c_str(), "drawn at (%d.0, %d.0)", &x, &y), 2);
        const std::string at = "(" + std::to_string(x + 3) + ", " + std::to_string(y + 4) + ")";
        testing::internal::CaptureStdout();
        PickInFrameShown(&session, x + 3, y + 4);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.substr(0, printed.find('\n')), "click at " + at + ": particle 0, " + c.picked + ", 5.0 px away, traced");
        // A click just past the distance a pick reaches picks none, and names the nearest and how far
        session.trace.particle = NO_PARTICLE;
        testing::internal::CaptureStdout();
        PickInFrameShown(&session, x - 21, y);
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "click at (" + std::to_string(x - 21) + ", " + std::to_string(y) +
                               "): no particle is drawn within 20 px; the nearest, particle 0, is 21 px away at (" +
                               c.picked.substr(c.picked.find('(') + 1) + ", so none is picked\n");
        EXPECT_EQ(session.trace.particle, NO_PARTICLE);
    }
    fake.on_call = nullptr;
    // Each build's place program made once, from its own rendervs.fx
    std::vector<std::string> placed;
    for (const auto& source : fake.shader_sources)
        placed.push_back(source.second);
    EXPECT_EQ(placed,
              (std::vector<std::string>{PLACINGS[0].vertex_text, PLACINGS[1].vertex_text, PLACINGS[2].vertex_text}));
    // And deleted with its build
    fake.calls.clear();
    DeleteLiveBuilds(&session);
    // Only the place programs were given shaders
    for (const auto& place : fake.attached_shaders)
        EXPECT_EQ(FakeCallsStartingWith({"glDeleteProgram(" + std::to_string(place.first) + ")"}).size(), 1u)
            << "place program " << place.first;
    EXPECT_EQ(fake.attached_shaders.size(), 3u);
}

// The frame shown's update about to be run again for an inspect: the frame before
// made again only when a jump left it unmade, with the updates of the builds that made them
std::string HoldFrameBefore(LiveSession* session)
{
    fake.calls.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(HistoryHoldFrameBefore(session, "I"));
    return testing::internal::GetCapturedStdout();
}

TEST_F(GoingBack, AFrameMadeByAnUpdateHoldsTheOneBeforeItAlready)
{
    Open(1024);
    HistoryRunOn(&session, 40);
    EXPECT_EQ(HoldFrameBefore(&session), "");
    EXPECT_TRUE(fake.calls.empty());
    // A jump that ran updates leaves the last one's source set as it read it
    Go(39);
    EXPECT_EQ(HoldFrameBefore(&session), "");
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(GoingBack, AJumpThatWasACopyHasTheFrameBeforeMadeAgainWithTheBuildsThatMadeThem)
{
    struct Case {
        int by_build_1;
        int by_build_2;
        std::vector<GLuint> updates;
    };
    // 40 frames, kept every 4: 39 is made from 36, then 40's own update, each by its maker
    const Case cases[] = {
        {40, 0, {101, 101, 101, 101}},
        {38, 2, {101, 101, 201, 201}},
        // The frame before drawn by another build than the frame shown, which stays drawn
        {39, 1, {101, 101, 101, 201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.by_build_1) + " frames by build 1, " + std::to_string(c.by_build_2) +
                     " by build 2");
        session = LiveSession();
        SetUp();
        Open(1024);
        HistoryRunOn(&session, c.by_build_1);
        Rebuild();
        HistoryRunOn(&session, c.by_build_2);
        EXPECT_EQ(Go(40), "Left: frame 40 made by build " + std::to_string(c.by_build_2 > 0 ? 2 : 1) +
                              ", paused; 0 updates from the state kept at frame 40\n");
        int shown = session.history.shown_build;
        EXPECT_EQ(HoldFrameBefore(&session), "");
        EXPECT_EQ(UpdatesRun(), c.updates);
        EXPECT_EQ(session.frames_run, 40);
        EXPECT_EQ(session.frame_index, 41);
        EXPECT_EQ(session.history.shown_build, shown);
        EXPECT_TRUE(session.paused);
        // Held from then on
        EXPECT_EQ(HoldFrameBefore(&session), "");
        EXPECT_TRUE(fake.calls.empty());
    }
}

TEST_F(GoingBack, TheMakerOfAFrameIsTheBuildThatRanItsUpdate)
{
    Open(1024);
    HistoryRunOn(&session, 3);
    Rebuild();
    HistoryRunOn(&session, 2);
    EXPECT_EQ(HistoryMakerOf(session.history, 3), 1);
    EXPECT_EQ(HistoryMakerOf(session.history, 4), 2);
    // Going back off, no frame's build is kept: the last update's build made the frame shown
    session = LiveSession();
    SetUp();
    Open(0);
    HistoryRunOn(&session, 3);
    Rebuild();
    EXPECT_EQ(HistoryMakerOf(session.history, 3), 1);
}

} // namespace
