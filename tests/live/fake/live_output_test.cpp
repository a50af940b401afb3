// What zuna-live prints and names, over the fake: a driver's bytes shown as
// zuna-check shows them, the title's figures of the last moments only, no
// picture written over, this session's or an earlier's, no build thrown away for a stop, and a
// build's first run of its programs that writes no particle.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "app/live/live_build.h"
#include "app/live/live_diagnoses.h"
#include "app/live/live_finding_line.h"
#include "app/live/live_frame.h"
#include "app/live/live_keys.h"
#include "app/live/live_passes.h"
#include "app/live/live_warm_up.h"
#include "app/run_supervision.h"
#include "app/watch_clock.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "tests/support/fake/fake.h"
#include "tests/support/literally.h"

namespace {

// Calls the printing, timing, naming and warm-up functions directly and compares whole lines of
// text or the GL calls the fake recorded. Small helpers capture standard output, so a stray extra
// line fails a test as surely as a wrong one. The fake is shared by the tests, so those that reach
// GL reset it before they do anything else. Sessions and timings are filled in by hand, which lets
// the expected figures be worked out from the numbers in the test.
std::string Printed(const Finding& finding)
{
    testing::internal::CaptureStdout();
    PrintFinding(finding);
    return testing::internal::GetCapturedStdout();
}

TEST(LiveOutput, ADriversBytesAreShownAsTheCheckerShowsThem)
{
    Finding finding;
    finding.file = "se\x1Bt/renderfs.fx";
    finding.line = 3;
    finding.column = 2;
    finding.severity = "error";
    finding.text = "#error \x1B[31mred\x1B[0m \xFF\xFE\tthen \xC2\x9B" "2J";
    EXPECT_EQ(Printed(finding), "se\\x1Bt/renderfs.fx:3:2: error: #error \\x1B[31mred\\x1B[0m \\xFF\\xFE\\tthen "
                                "\\u009B2J\n");
    // Ties the printed line to ShownFindingLine, so that the two cannot drift apart; the newline
    // is the printer's own.
    EXPECT_EQ(Printed(finding), ShownFindingLine(finding) + "\n");
}

// Frames and their passes' wall times added as RunLiveFrame adds them on a GL
// without timer queries
void RunFrames(FrameTiming* timing, int frames, double update_ms, double draw_ms)
{
    // The sums hold totals, not means, so that a later mean is weighted by frames. With 10 frames
    // at 100 ms and 2 at 400 ms the summary's update mean is (1000 + 800) / 12 = 150 ms.
    for (PassSums* sums : {&timing->title_sums, &timing->summary_sums}) {
        sums->frames += frames;
        sums->wall_updates += frames;
        sums->update_wall_ms += frames * update_ms;
        sums->wall_draws += frames;
        sums->draw_wall_ms += frames * draw_ms;
    }
}

TEST(LiveOutput, TheTitlesFiguresAreThoseSinceTheTitleBefore)
{
    FrameTiming timing;
    // The rate is taken from this moment: 10 frames between 10.0 and 12.0 s are 5 a second.
    timing.title_sums.since = 10.0;
    RunFrames(&timing, 10, 100.0, 50.0);
    FrameFigures figures = TakeFrameFigures(&timing, 12.0);
    EXPECT_DOUBLE_EQ(figures.frames_a_second, 5.0);
    EXPECT_EQ(figures.pass_times, "update 100.0 ms, draw 50.0 ms (wall; no GPU timer)");
    // Slower now: the title says so, not the mean since the start
    RunFrames(&timing, 2, 400.0, 250.0);
    // The call before started the title's sums afresh at 12.0, so this one sees 2 frames in 1 s.
    // Without that restart it would give 12 frames in 3 s, or 4 a second.
    figures = TakeFrameFigures(&timing, 13.0);
    EXPECT_DOUBLE_EQ(figures.frames_a_second, 2.0);
    EXPECT_EQ(figures.pass_times, "update 400.0 ms, draw 250.0 ms (wall; no GPU timer)");
    // A build's summary keeps its own sums
    EXPECT_EQ(PassTimesText(timing), "update 150.0 ms, draw 83.3 ms (wall; no GPU timer)");
}

TEST(LiveOutput, APictureOfAFrameAlreadyWrittenGetsANameOfItsOwn)
{
    LiveSession session;
    session.picture_dir = "pictures";
    // The separator is the platform's own, so the expected paths hold on Windows and elsewhere.
    const std::string at = "pictures" + std::string(1, (char)std::filesystem::path::preferred_separator);
    // The test writes no picture between the calls: asking for a name is enough to use it up in
    // the session.
    EXPECT_EQ(TakePicturePath(&session, 5), at + "zuna-live-frame-5.png");
    EXPECT_EQ(TakePicturePath(&session, 5), at + "zuna-live-frame-5-2.png");
    // Counting goes by frame number, so frame 6 gets a plain name and does not disturb the count
    // of frame 5 below.
    EXPECT_EQ(TakePicturePath(&session, 6), at + "zuna-live-frame-6.png");
    EXPECT_EQ(TakePicturePath(&session, 5), at + "zuna-live-frame-5-3.png");
}

TEST(LiveOutput, APictureNeverTakesANameAFileHoldsAlready)
{
    // An earlier session's pictures of frame 5, its first and third, and a link
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "zuna_live_pictures";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* name : {"zuna-live-frame-5.png", "zuna-live-frame-5-3.png"})
        fclose(fopen((dir / name).string().c_str(), "wb"));
    std::filesystem::create_symlink("nowhere.png", dir / "zuna-live-frame-5-4.png");
    LiveSession session;
    session.picture_dir = dir.string();
    const std::string at = dir.string() + std::string(1, (char)std::filesystem::path::preferred_separator);
    EXPECT_EQ(TakePicturePath(&session, 5), at + "zuna-live-frame-5-2.png");
    EXPECT_EQ(TakePicturePath(&session, 5), at + "zuna-live-frame-5-5.png");
    EXPECT_EQ(TakePicturePath(&session, 6), at + "zuna-live-frame-6.png");
    std::filesystem::remove_all(dir);
}

// Build 2's frame 7, after build 1, its update 5.3 s long from now
void SlowUpdate(LiveSession* session, double* now)
{
    session->builds.good.number = 2;
    session->builds.previous.number = 1;
    session->frames_run = 7;
    *now = GlClockSeconds();
    session->timing.update_span[0] = *now - 5.4;
    session->timing.update_span[1] = *now - 0.1;
    session->timing.update_wall_seconds = 5.3;
    session->timing.draw_span[0] = *now - 0.1;
    session->timing.draw_span[1] = *now;
    session->timing.draw_wall_seconds = 0.1;
}

std::string Judged(LiveSession* session)
{
    testing::internal::CaptureStdout();
    JudgeFrameTime(session, 2.0);
    return testing::internal::GetCapturedStdout();
}

TEST(LiveOutput, AFrameTheProcessWasStoppedInIsNotThrownAwayAsSlow)
{
    // Throwing a build away deletes its programs
    FakeResetWithGlContext();
    // With no stop in it, the frame is too slow
    LiveSession session;
    double now = 0;
    SlowUpdate(&session, &now);
    EXPECT_EQ(Judged(&session), "build 2: thrown away as too slow: frame 7 took 5.3 s in the update (tfvs.fx), "
                                "past the limit of 2.0 s; last good build 1 drawn again\n");
    EXPECT_EQ(session.builds.good.number, 1);

    // The same frame, stopped for 5 s in the update, as a watcher saw it on waking
    SlowUpdate(&session, &now);
    NoteStop((long long)((now - 5.2) * 1e9), (long long)((now - 0.2) * 1e9));
    EXPECT_EQ(Judged(&session), "");
    EXPECT_EQ(session.builds.good.number, 2);
    EXPECT_NEAR(session.timing.update_wall_seconds, 0.3, 1e-6);
}

TEST(LiveOutput, ABuildsFirstRunReadsTheSourceSetAndWritesNoParticle)
{
    FakeResetWithGlContext();
    GLuint name = 100;
    for (int set = 0; set < SET_COUNT; set++)
        for (int stream = 0; stream < STREAM_COUNT; stream++)
            particle_buffers[set][stream] = name++;
    SetPrograms programs;
    programs.update = 7;
    programs.draw = 8;
    WarmUpPrograms(programs, 1);

    // Each run leaves no program in use, as the frame's passes do
    const std::vector<std::string> expected_uses = {"glUseProgram(7)", "glUseProgram(0)", "glUseProgram(8)",
                                                    "glUseProgram(0)"};
    EXPECT_EQ(FakeCallsStartingWith({"glUseProgram("}), expected_uses);
    // One particle a pass
    const std::vector<std::string> expected_draws = {"glDrawArrays(0x0, 0, 1)", "glDrawArrays(0x0, 0, 1)"};
    EXPECT_EQ(FakeCallsStartingWith({"glDrawArrays("}), expected_draws);
    // Read from the set given, each stream
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        const std::string bound = "glBindBuffer(0x8892, " + std::to_string(particle_buffers[1][stream]) + ")";
        EXPECT_EQ(FakeCallsStartingWith({bound}).size(), 2u) << bound;
    }
    // Captured only into buffers of its own, which are gone after
    std::vector<std::string> captures = FakeCallsStartingWith({"glBindBufferBase("});
    ASSERT_EQ(captures.size(), 2u * STREAM_COUNT);
    for (const std::string& capture : captures) {
        for (int set = 0; set < SET_COUNT; set++)
            for (int stream = 0; stream < STREAM_COUNT; stream++)
                EXPECT_EQ(capture.find(", " + std::to_string(particle_buffers[set][stream]) + ")"), std::string::npos)
                    << capture;
    }
    EXPECT_EQ(FakeCallsStartingWith({"glDeleteBuffers(3"}).size(), 1u);
    EXPECT_FALSE(fake.gl.rasterizer_discard);
    EXPECT_FALSE(fake.gl.feedback_active);
    EXPECT_EQ(fake.gl.program, 0u);
}

// A crash in the driver's compile at the first run names the program being run
TEST(LiveOutput, ACrashInABuildsFirstRunNamesTheProgramRun)
{
    const struct {
        int draw;
        const char* program;
    } cases[] = {{1, "ctrl_prog (tfvs.fx)"}, {2, "render_prog (rendervs.fx, rendergs.fx, renderfs.fx)"}};
    for (const auto& run : cases) {
        // The block runs in a child process, so the crash and the handlers set up for it do not
        // touch the other tests.
        EXPECT_EXIT(
            {
                FakeResetWithGlContext();
                int draws = 0;
                fake.on_call = [&](const std::string& call) {
                    // The signal is raised inside the GL call itself, as a crash in a driver would
                    // be. If it were not reached, the child would exit with 0 and fail the
                    // expected code 1.
                    if (call.rfind("glDrawArrays(", 0) == 0 && ++draws == run.draw)
                        raise(SIGSEGV);
                };
                SuperviseRun("zuna-live", false);
                SetPrograms programs;
                programs.update = 7;
                programs.draw = 8;
                WarmUpPrograms(programs, 0);
                exit(0);
            },
            testing::ExitedWithCode(1),
            "^" +
                Literally("zuna-live: the driver crashed (access violation) while running " + std::string(run.program) +
                          " on one particle, where the driver finishes compiling it") +
                "\n$")
            << run.program;
    }
}

// A frame's findings printed as zuna-live prints them
std::string PrintedDiagnoses(LiveSession* session, const FrameFindings& found)
{
    testing::internal::CaptureStdout();
    PrintDiagnoses(session, found);
    return testing::internal::GetCapturedStdout();
}

Finding Found(const char* severity, const char* text)
{
    Finding finding;
    finding.file = "set/tfvs.fx";
    finding.severity = severity;
    finding.text = text;
    return finding;
}

// The hint says where the particles got it only as far as is known: made in the
// frames watched, carried from before them, and by an earlier build only when one made frames
TEST(LiveOutput, AFindingOnTheStateSaysTheParticlesCarryItAndEveryFindingIsCounted)
{
    LiveSession session;
    session.builds.good.number = 3;
    session.diagnoses.build = 3;
    session.diagnoses.start_frame = 40;
    struct {
        const char* name;
        bool from_seed;
        bool made_found;
        bool carried;
        bool earlier_build;
        bool only_earlier_builds;
        const char* hint;
    } cases[] = {
        {"from the seed", true, false, false, false, false, "the particles carry it; R restarts from the seed\n"},
        {"made in the frames watched", false, true, false, true, true,
         "the particles carry it; R restarts from the seed\n"},
        {"carried, every frame before by this build", false, true, true, false, false,
         "the particles carry it from before frame 40; R restarts from the seed\n"},
        {"carried, every frame before by earlier builds", false, true, true, true, true,
         "the particles carry it from before build 3; R restarts from the seed\n"},
        {"carried, frames before by this build and an earlier one", false, true, true, true, false,
         "the particles carry it, maybe from before build 3; R restarts from the seed\n"},
        {"growing, after an earlier build", false, false, false, true, false,
         "the particles carry it, maybe from before build 3; R restarts from the seed\n"},
        {"growing, only this build before", false, false, false, false, false,
         "the particles carry it; R restarts from the seed\n"},
    };
    for (const auto& c : cases) {
        session.diagnoses.from_seed = c.from_seed;
        session.diagnoses.earlier_build = c.earlier_build;
        session.diagnoses.only_earlier_builds = c.only_earlier_builds;
        StartStreamWatch(&session.diagnoses.watch);
        session.diagnoses.watch.made_found[STREAM_ACC] = c.made_found;
        session.diagnoses.watch.bad_carried[STREAM_ACC] = c.carried;
        session.diagnoses.errors = 0;
        session.diagnoses.warnings = 0;
        FrameFindings found;
        found.state.push_back(Found("error", "nextpos holds NaN or infinity: made at frame 10"));
        found.frames.push_back(Found("warning", "the picture does not change: frame 10 is frame 9 pixel for pixel"));
        EXPECT_EQ(PrintedDiagnoses(&session, found),
                  "set/tfvs.fx: error: nextpos holds NaN or infinity: made at frame 10\n" + std::string(c.hint) +
                      "set/tfvs.fx: warning: the picture does not change: frame 10 is frame 9 pixel for pixel\n")
            << c.name;
        EXPECT_EQ(session.diagnoses.errors, 1);
        EXPECT_EQ(session.diagnoses.warnings, 1);
    }
}

TEST(LiveOutput, TheBuildIsOkOnlyWhenNothingWasFound)
{
    LiveSession session;
    session.builds.good.number = 4;
    struct {
        int errors;
        int warnings;
        const char* head;
    } cases[] = {
        {0, 0, "build 4: ok"},
        {1, 0, "build 4: drawn with 1 error"},
        {0, 2, "build 4: drawn with 2 warnings"},
        {3, 1, "build 4: drawn with 3 errors, 1 warning"},
    };
    for (const auto& c : cases) {
        session.diagnoses.errors = c.errors;
        session.diagnoses.warnings = c.warnings;
        EXPECT_EQ(GoodBuildHead(session), c.head);
    }
}

} // namespace
