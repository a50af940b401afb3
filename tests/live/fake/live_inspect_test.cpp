// zuna-live's steps into an update, over the fake: --inspect against --at, the
// frame and particle each kind of finding names, the first of a build's findings
// kept for F, and the keys I and F.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/live/live_diagnoses.h"
#include "app/live/live_inspect.h"
#include "app/live/live_keys.h"
#include "app/live/live_session.h"
#include "gl/companion_gl.h"
#include "tests/support/fake/fake.h"

namespace {

// An empty result means the pair is accepted. Without a particle every frame tried passes, even 0;
// with one, the frame must be 1 or more, because frame 0 is the seed and no update made it.
TEST(LiveInspect, InspectNeedsAFrameAnUpdateMadeAndAParticleThatIsThere)
{
    struct Case {
        int particle;
        int at;
        std::string problem;
    };
    // Both ends of each range are tried: particles 0 and PARTICLE_COUNT - 1 pass and
    // PARTICLE_COUNT itself is refused, while frame 1 passes and frame 0 is refused. The last
    // message spells out 1048575 and 1048576, so it has to change along with PARTICLE_COUNT.
    const Case cases[] = {
        {NO_PARTICLE, 0, ""},
        {NO_PARTICLE, 12, ""},
        {5, 12, ""},
        {0, 1, ""},
        {PARTICLE_COUNT - 1, 1, ""},
        {5, 0, "--inspect I needs --at K, the frame whose update it steps into (1 or more)"},
        {PARTICLE_COUNT, 12, "--inspect I is past the last particle, 1048575: 1048576"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveInspectArguments(c.particle, c.at), c.problem) << c.particle << " at " << c.at;
}

// The texts hold several numbers that could be mistaken for the answer. In the first row, frame 26
// must win over the later frame 40 and the 25 after --at, and particle 0 over the count of
// 1,048,576 particles. A text can also name a frame and no particle, as the black picture does:
// that still counts as naming, with NO_PARTICLE.
TEST(LiveInspect, AFindingNamesTheFirstFrameInItsTextAndTheParticleItMet)
{
    struct Case {
        const char* text;
        // When false, the row's frame and particle are placeholders that are not compared.
        bool names;
        int frame;
        int particle;
    };
    const Case cases[] = {
        {"nextpos holds NaN or infinity: made at frame 26 in 1,048,576 particles, 1,048,576 at frame 40; first met at "
         "particle 0, nextpos.x: zuna-live nan --at 25 --trace 0",
         true, 26, 0},
        {"nextpos holds NaN or infinity: held already at frame 30, the first watched, in 1,046,115 particles, 1,046,294 "
         "at frame 31; first met at particle 77, nextpos.x: zuna-live galaxy --at 30 --trace 77",
         true, 30, 77},
        {"nextpos grows without bound: its largest magnitude is 132.1 at frame 10 and 4.06e+06 at frame 40, x1.41 a "
         "frame; at that rate it passes the float range at frame 253; first met at particle 933060, nextpos.x: "
         "zuna-live growth --at 30 --trace 933060",
         true, 10, 933060},
        {"the picture at frame 23 is black: 0 of 921,600 pixels lit: the draw emitted no primitive", true, 23,
         NO_PARTICLE},
        {"sqrt(d) is NaN for particle 1207 in frame 96: its argument d is -0.000310000003", true, 96, 1207},
        // Frames counted, not named
        {"no particle moved in 40 frames: every nextpos.xyz is as seeded", false, -1, NO_PARTICLE},
        {"the geometry stage emitted no primitive in any of the 2 frames, so nothing is drawn", false, -1,
         NO_PARTICLE},
        // A word that ends in "frame" is not the word
        {"the keyframe 12 is not a frame", false, -1, NO_PARTICLE},
    };
    for (const Case& c : cases) {
        Finding finding;
        finding.text = c.text;
        // No row expects frame -2, so a FrameNamed that returned true without setting the frame
        // would fail here.
        int frame = -2, particle = -2;
        EXPECT_EQ(FrameNamed(finding, &frame, &particle), c.names) << c.text;
        if (c.names) {
            EXPECT_EQ(frame, c.frame) << c.text;
            EXPECT_EQ(particle, c.particle) << c.text;
        }
    }
}

Finding Found(int line, const char* text)
{
    Finding finding;
    finding.file = "set/tfvs.fx";
    finding.line = line;
    finding.column = 5;
    finding.severity = "error";
    finding.text = text;
    return finding;
}

TEST(LiveInspect, FGoesWhereTheBuildsFirstFindingThatNamesAFrameSaid)
{
    FakeResetWithGlContext();
    ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
    LiveSession session;
    session.builds.good.number = 1;
    StartDiagnoses(&session, false);
    FrameFindings found;
    // This one counts 40 frames but names none, so it cannot be what F goes to, whichever list
    // prints first.
    found.frames.push_back(Found(16, "no particle moved in 40 frames: every nextpos.xyz is as seeded"));
    found.state.push_back(Found(105, "nextacc holds NaN or infinity: made at frame 14 in 9 particles, 9 at frame 14; "
                                     "first met at particle 3, nextacc.y: zuna-live set --at 13 --trace 3"));
    testing::internal::CaptureStdout();
    PrintDiagnoses(&session, found);
    FrameFindings later;
    // Frame 15 and particle 8 come in a second print for the same build, and must not replace the
    // frame 14 and particle 3 already kept.
    later.state.push_back(Found(102, "nextpos holds NaN or infinity: made at frame 15 in 9 particles, 9 at frame 15; "
                                     "first met at particle 8, nextpos.x: zuna-live set --at 14 --trace 8"));
    PrintDiagnoses(&session, later);
    testing::internal::GetCapturedStdout();
    // The state's findings print first: the NaN's frame, not the later one's
    EXPECT_EQ(session.diagnoses.named_frame, 14);
    EXPECT_EQ(session.diagnoses.named_particle, 3);
    EXPECT_EQ(session.diagnoses.named_place, "set/tfvs.fx:105:5");

    // F: the frame, the particle traced, one line as the key goes
    session.paused = false;
    // The fake queues one batch as each drain begins, so the key has to be pushed before the drain
    // that should read it.
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, 'F')});
    KeyRequests requests;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DrainLiveMessages(FAKE_HWND, &session, &requests));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "F: frame 14, the first a finding named (set/tfvs.fx:105:5); particle 3 traced\n");
    // The drain only asks for the jump, through the requests; the traced particle is changed in
    // the session at once.
    EXPECT_EQ(requests.go_to, 14);
    EXPECT_STREQ(requests.time_key, "F");
    EXPECT_EQ(session.trace.particle, 3);

    // A jump keeps it; a new build starts without one
    StartDiagnoses(&session, true);
    EXPECT_EQ(session.diagnoses.named_frame, 14);
    // Only the good build's number differs between the two StartDiagnoses calls around this line:
    // with 1 the named frame stays 14, with 2 it goes back to -1.
    session.builds.good.number = 2;
    StartDiagnoses(&session, true);
    EXPECT_EQ(session.diagnoses.named_frame, -1);
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, 'F')});
    // The first F left 14 and "F" in the requests, which would fail the checks below that nothing
    // was asked for.
    requests = KeyRequests();
    testing::internal::CaptureStdout();
    DrainLiveMessages(FAKE_HWND, &session, &requests);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "F: no finding of the build drawn names a frame yet\n");
    EXPECT_EQ(requests.go_to, NO_JUMP);
    EXPECT_EQ(requests.time_key, nullptr);
    EndDiagnoses(&session.diagnoses);
}

TEST(LiveInspect, IInspectsTheTracedParticleOnlyWhilePaused)
{
    FakeResetWithGlContext();
    struct Case {
        int traced;
        bool paused;
        bool asked;
        std::string line;
    };
    // Each refused row breaks one condition and meets the other, so its line can only come from
    // the one broken. Which line wins when both are broken is not tested.
    const Case cases[] = {
        {NO_PARTICLE, true, false, "I: no particle is traced (--trace I or a click traces one)\n"},
        {7, false, false, "I: inspects only while paused (Space pauses)\n"},
        {7, true, true, ""},
    };
    for (const Case& c : cases) {
        LiveSession session;
        session.trace.particle = c.traced;
        session.paused = c.paused;
        fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, 'I')});
        KeyRequests requests;
        testing::internal::CaptureStdout();
        DrainLiveMessages(FAKE_HWND, &session, &requests);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // The accepted press prints nothing; the flag in the requests is its only sign.
        EXPECT_EQ(requests.inspect, c.asked) << c.line;
        // It neither moves in time nor changes what is traced
        EXPECT_EQ(requests.go_to, NO_JUMP);
        EXPECT_EQ(session.trace.particle, c.traced);
    }
}

}  // namespace
