// zuna-check's figures over the fake: the costs weighed on the least frames of the
// clock the load moves least, the ratio printed the one judged, and the time left
// counts the frames still to run.
#include <gtest/gtest.h>

#include <string>

#include "app/check/check_costs.h"
#include "app/check/check_guard.h"
#include "app/check/check_report.h"
#include "gl/companion_gl.h"
#include "tests/support/fake/fake.h"

namespace {

CheckSummary Measured()
{
    CheckSummary summary;
    summary.dir = "d";
    summary.frames_run = 30;
    summary.build.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    return summary;
}

// Each frame's update on the wall clock and on the processor, the draw's 100 ms on both
FrameTimes Frames(const std::vector<double>& update_wall_ms, const std::vector<double>& update_cpu_ms)
{
    FrameTimes times;
    times.update_ms = update_wall_ms;
    times.update_cpu_ms = update_cpu_ms;
    times.draw_ms = times.draw_cpu_ms = std::vector<double>(update_wall_ms.size(), 100.0);
    return times;
}

struct CheckCostsTest : testing::Test {
    void SetUp() override
    {
        FakeResetWithGlContext();
        ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
        summary = Measured();
        set.dir = summary.dir;
    }

    // The set's frames (its first is left out) and the minimal set's, then what the run reports
    void Measure(const FrameTimes& set_times, const FrameTimes& minimal_times)
    {
        MinimalSet minimal;
        minimal.times = minimal_times;
        summary.times = TimesOf(set_times);
        EndMinimalSet(&minimal, set_times, &summary);
        findings.clear();
        ReportCosts(summary, set, &findings);
    }
    // The update's processor times alone, the wall's the same
    void Measure(const std::vector<double>& set_cpu_ms, const std::vector<double>& minimal_cpu_ms)
    {
        Measure(Frames(set_cpu_ms, set_cpu_ms), Frames(minimal_cpu_ms, minimal_cpu_ms));
    }

    std::string Line(const char* start)
    {
        testing::internal::CaptureStdout();
        PrintText(summary, Findings());
        std::string text = testing::internal::GetCapturedStdout();
        size_t at = text.find(start);
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    }

    CheckSummary summary;
    ShaderSetTexts set;
    Findings findings;
};

TEST_F(CheckCostsTest, TheRatioIsTheLeastFramesOfTheProcessorTimePrintedBesideIt)
{
    // The set's first frame left out; the wall's medians printed as they are
    Measure(Frames({900, 150, 120, 140}, {800, 130, 113.5, 125}), Frames({90, 111.2, 140}, {95, 111.2, 131}));
    EXPECT_EQ(summary.costs.clock, COST_CPU);
    EXPECT_DOUBLE_EQ(summary.update_over_minimal, 113.5 / 95);
    EXPECT_EQ(Line("  time a frame"), "  time a frame (median): update 140.0 ms, draw 100.0 ms; a minimal set's "
                                      "beside it: update 111.2 ms, draw 100.0 ms");
    EXPECT_EQ(Line("  costs weighed"),
              "  costs weighed on processor time, the least frame: update 113.5 ms (to 130.0 ms over 3 frames), "
              "draw 100.0 ms (to 100.0 ms over 3 frames); the minimal set's: update 95.0 ms (to 131.0 ms over 3 "
              "frames), draw 100.0 ms (to 100.0 ms over 3 frames) (the set's: update 1.2 times, draw 1.0 times)");
    EXPECT_TRUE(findings.empty());
}

TEST_F(CheckCostsTest, APassWhoseLeastFrameIsOver2Point5TimesTheMinimalsAnd20MsMoreIsAWarning)
{
    Measure({900, 300, 310, 320}, {100, 100, 130, 110});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine(findings[0]),
              "d/tfvs.fx: warning: the update's least frame takes 300.0 ms (to 320.0 ms over 3 frames) of processor "
              "time, 3.0 times the least of a minimal update's (nextpos = pos, ...) run beside it on this driver, "
              "100.0 ms (to 130.0 ms over 4 frames): both run once a particle, so the cost is in tfvs.fx's own work");
    // 2.4 times: no warning; 3 times but only 14 ms more: none
    Measure({900, 240, 240, 240}, {100, 100, 100});
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    Measure({900, 21, 21, 21}, {7, 7, 7});
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    // Fewer than three of the minimal set's frames: the ratio is printed, not judged
    Measure({900, 900, 900, 900}, {100, 100});
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    EXPECT_FALSE(summary.costs.update.judged);
    EXPECT_NE(Line("  costs weighed").find("(the set's: update 9.0 times, draw 1.0 times; too few frames to judge)"),
              std::string::npos)
        << Line("  costs weighed");
}

TEST_F(CheckCostsTest, FramesSlowedByTheMachinesLoadMoveNoVerdict)
{
    // Most of the set's frames slowed to four times: its least frame is its cost
    Measure({900, 400, 110, 400, 400, 400}, {100, 100, 100});
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    // The minimal set's frames slowed but one: a set three times dearer is still warned
    Measure({900, 300, 300, 300}, {100, 290, 290, 290});
    EXPECT_EQ(findings.size(), 1u);
}

TEST_F(CheckCostsTest, TheClockIsTheProcessorsOnASoftwareDriverTheTimersOnAGpuElseTheWall)
{
    FrameTimes set_times = Frames({900, 300, 300, 300}, {900, 100, 100, 100});
    FrameTimes minimal_times = Frames({100, 100, 100}, {100, 100, 100});
    set_times.update_gpu_ms = set_times.draw_gpu_ms = {90, 100, 100, 100};
    minimal_times.update_gpu_ms = minimal_times.draw_gpu_ms = {100, 100, 100};
    Measure(set_times, minimal_times);
    EXPECT_EQ(summary.costs.clock, COST_CPU);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    // A GPU: its timer's, the wall's three times dearer aside
    summary.build.renderer = "NVIDIA GeForce RTX 3060/PCIe/SSE2";
    Measure(set_times, minimal_times);
    EXPECT_EQ(summary.costs.clock, COST_GPU);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    // Neither measured: the wall's, and it is judged on it
    set_times.update_gpu_ms.clear();
    Measure(set_times, minimal_times);
    EXPECT_EQ(summary.costs.clock, COST_WALL);
    EXPECT_EQ(findings.size(), 1u);
    EXPECT_EQ(Line("  costs weighed").rfind("  costs weighed on time, the least frame: update 300.0 ms", 0), 0u)
        << Line("  costs weighed");
}

TEST(CheckProgress, TheTimeLeftIsTheFramesStillToRunTimesAFramesTime)
{
    CheckProgress progress;
    // A frame every 2 s: 10 frames, then 9, ... left
    EXPECT_EQ(CheckProgressLine(&progress, 0, 10, 100.0), "");
    EXPECT_EQ(CheckProgressLine(&progress, 1, 10, 102.0), "frame 1 of 10, about 18 s left\n");
    EXPECT_EQ(CheckProgressLine(&progress, 2, 10, 104.0), "frame 2 of 10, about 16 s left\n");
    EXPECT_EQ(CheckProgressLine(&progress, 3, 10, 106.0), "frame 3 of 10, about 14 s left\n");
    // At most a line a second, and always the last
    EXPECT_EQ(CheckProgressLine(&progress, 4, 10, 106.5), "");
    EXPECT_EQ(CheckProgressLine(&progress, 10, 10, 106.6), "frame 10 of 10, about 0 s left\n");
}

} // namespace
