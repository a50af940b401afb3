// The cost rule over timings recorded under load (cost_timings.txt, written by
// bench/cost_bench.sh with two busy processes a core): no clean set of the
// gallery is found dearer, each set made dearer on purpose is, on the file of its
// cause; and the cause is named only where a count says so.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sets/pass_costs.h"

namespace {

// One check as recorded: its name, "clean" or the file its warning must be on, the
// renderer, every frame's times (the set's first frame the build's), and the counts
struct RecordedCheck {
    std::string name, expect, renderer;
    SetTimings set, minimal;
    DrawWork work;
    SetBuild build;
};

std::vector<double> Values(std::istringstream& line)
{
    std::vector<double> values;
    std::string value;
    while (line >> value)
        values.push_back(value == "-" ? -1 : atof(value.c_str()));
    return values;
}

std::vector<RecordedCheck> ReadRecorded()
{
    std::vector<RecordedCheck> checks;
    std::ifstream file(COST_TIMINGS);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream line(text);
        std::string word;
        line >> word;
        if (word == "check") {
            checks.emplace_back();
            line >> checks.back().name >> checks.back().expect;
            std::getline(line >> std::ws, checks.back().renderer);
            continue;
        }
        if (checks.empty() || word.empty() || word[0] == '#')
            continue;
        RecordedCheck& check = checks.back();
        if (word == "counts") {
            std::string fragments, minimal_fragments;
            line >> check.work.set.primitives >> fragments >> check.work.minimal.primitives >> minimal_fragments >>
                check.build.max_vertices;
            check.work.set.statistics = fragments != "-";
            check.work.minimal.statistics = minimal_fragments != "-";
            check.work.set.fragments = (unsigned)atof(fragments.c_str());
            check.work.minimal.fragments = (unsigned)atof(minimal_fragments.c_str());
            check.work.points = 1048576;
            check.build.has_geometry = check.build.max_vertices > 0;
            continue;
        }
        std::string side, clock;
        line >> side >> clock;
        PassTimings* pass = side == "set" ? (word == "update" ? &check.set.update : &check.set.draw)
                                          : (word == "update" ? &check.minimal.update : &check.minimal.draw);
        std::vector<double> values = Values(line);
        // The set's first frame builds its programs, and is left out as the checker leaves it out
        if (side == "set" && !values.empty())
            values.erase(values.begin());
        (clock == "wall" ? pass->wall_ms : pass->cpu_ms) = values;
    }
    return checks;
}

CostVerdict Judged(const RecordedCheck& check)
{
    return JudgeCosts(check.set, check.minimal, CostClockFor(SoftwareRenderer(check.renderer), check.set, check.minimal));
}

// The files of the cost warnings, by their last name
std::vector<std::string> WarnedFiles(const RecordedCheck& check)
{
    ShaderSetTexts set;
    Findings findings;
    ReportPassCosts("set", check.build, set, Judged(check), check.work, &findings);
    std::vector<std::string> files;
    for (const Finding& finding : findings)
        files.push_back(finding.file == "set" ? check.name : finding.file.substr(finding.file.rfind('/') + 1));
    return files;
}

TEST(PassCosts, TheRecordedChecksAreEnoughToHoldTheRule)
{
    std::vector<RecordedCheck> checks = ReadRecorded();
    int clean = 0, dear = 0;
    for (const RecordedCheck& check : checks) {
        (check.expect == "clean" ? clean : dear)++;
        EXPECT_TRUE(SoftwareRenderer(check.renderer)) << check.renderer;
        EXPECT_EQ(Judged(check).clock, COST_CPU) << check.name;
        EXPECT_TRUE(Judged(check).update.judged && Judged(check).draw.judged) << check.name;
    }
    EXPECT_GE(clean, 20);
    EXPECT_GE(dear, 3);
}

TEST(PassCosts, UnderLoadNoCleanSetIsDearerAndEveryDearSetIsOnTheFileOfItsCause)
{
    for (const RecordedCheck& check : ReadRecorded()) {
        std::vector<std::string> expected;
        if (check.expect != "clean")
            expected.push_back(check.expect);
        EXPECT_EQ(WarnedFiles(check), expected) << check.name;
    }
}

TEST(PassCosts, AWarningNamesACountOnlyWhereItIsLargerThanTheMinimalDraws)
{
    for (const RecordedCheck& check : ReadRecorded()) {
        ShaderSetTexts set;
        Findings findings;
        ReportPassCosts("set", check.build, set, Judged(check), check.work, &findings);
        for (const Finding& finding : findings) {
            if (finding.text.rfind("the draw's", 0) != 0)
                continue;
            bool more_primitives = check.work.set.primitives > 1.25 * check.work.minimal.primitives;
            bool more_fragments = check.work.set.fragments > 1.25 * check.work.minimal.fragments;
            EXPECT_EQ(finding.text.find("the geometry stage") != std::string::npos, more_primitives) << finding.text;
            EXPECT_EQ(finding.text.find(" fragments run, ") != std::string::npos, more_fragments) << finding.text;
        }
    }
}

TEST(PassCosts, TheSoftwareDriversAreTheOnesThatRunOnTheProcessor)
{
    EXPECT_TRUE(SoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(SoftwareRenderer("zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))"));
    EXPECT_TRUE(SoftwareRenderer("Google SwiftShader"));
    EXPECT_FALSE(SoftwareRenderer("NVIDIA GeForce RTX 3060/PCIe/SSE2"));
    EXPECT_FALSE(SoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
}

} // namespace
