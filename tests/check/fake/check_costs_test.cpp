// zuna-check's figures over the fake: the cost ratio is the medians' printed beside
// it and the rule is judged on it, and the time left counts the frames still to run.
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
    return summary;
}

struct CheckCostsTest : testing::Test {
    void SetUp() override
    {
        FakeResetWithGlContext();
        ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
        summary = Measured();
        set.dir = summary.dir;
    }

    // The minimal set's frames and the set's medians, then what the run reports
    void Measure(std::vector<double> minimal_update_ms, double update_ms)
    {
        MinimalSet minimal;
        minimal.times.update_ms = minimal_update_ms;
        minimal.times.draw_ms = std::vector<double>(minimal_update_ms.size(), 100.0);
        // Each of the set's frames as its median, beside each minimal frame
        for (double minimal_ms : minimal_update_ms) {
            minimal.update_pairs.push_back(update_ms / minimal_ms);
            minimal.draw_pairs.push_back(1.0);
        }
        summary.times.update_ms = update_ms;
        summary.times.draw_ms = 100.0;
        EndMinimalSet(&minimal, &summary);
        findings.clear();
        ReportCosts(summary, set, &findings);
    }

    std::string TimeLine()
    {
        testing::internal::CaptureStdout();
        PrintText(summary, Findings());
        std::string text = testing::internal::GetCapturedStdout();
        size_t at = text.find("  time a frame (median)");
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    }

    CheckSummary summary;
    ShaderSetTexts set;
    Findings findings;
};

TEST_F(CheckCostsTest, TheRatioIsTheMediansPrintedBesideIt)
{
    // The minimal set's median 111.2 ms; however its frames paired with the set's
    Measure({90.0, 111.2, 140.0}, 113.5);
    EXPECT_DOUBLE_EQ(summary.minimal_times.update_ms, 111.2);
    EXPECT_DOUBLE_EQ(summary.update_over_minimal, 113.5 / 111.2);
    EXPECT_EQ(TimeLine(), "  time a frame (median): update 113.5 ms, draw 100.0 ms; a minimal set's beside it: "
                          "update 111.2 ms, draw 100.0 ms (the set's: update 1.0 times, draw 1.0 times)");
    EXPECT_TRUE(findings.empty());
}

TEST_F(CheckCostsTest, APassWhoseMedianIsOver2Point5TimesTheMinimalsAnd20MsMoreIsAWarning)
{
    // One fast minimal frame does not hide a median three times dearer
    Measure({30.0, 100.0, 100.0, 110.0}, 300.0);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine(findings[0]), "d/tfvs.fx: warning: the update takes 300.0 ms a frame (median), 3.0 times a "
                                        "minimal update's (nextpos = pos, ...) run beside it on this driver, 100.0 ms");
    EXPECT_NE(TimeLine().find("(the set's: update 3.0 times, draw 1.0 times)"), std::string::npos) << TimeLine();
    // 2.4 times: no warning; 3 times but only 14 ms more: none
    Measure({100.0, 100.0, 100.0}, 240.0);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    Measure({7.0, 7.0, 7.0}, 21.0);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    // Fewer than three of the minimal set's frames: the ratio is printed, not judged
    Measure({100.0, 100.0}, 900.0);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    EXPECT_FALSE(summary.costs_judged);
    EXPECT_NE(TimeLine().find("(the set's: update 9.0 times, draw 1.0 times)"), std::string::npos) << TimeLine();
    // A median three times dearer with one pair of four under the limit, as one minimal
    // frame slowed by a busy machine makes it: still a warning
    Measure({100.0, 100.0, 100.0, 130.0}, 300.0);
    EXPECT_EQ(findings.size(), 1u);
    // Two of four under it: a busy machine, not the set; and of three, each must be over
    Measure({100.0, 100.0, 130.0, 130.0}, 300.0);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
    Measure({100.0, 100.0, 130.0}, 300.0);
    EXPECT_TRUE(findings.empty()) << FindingLine(findings[0]);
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
