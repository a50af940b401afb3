#include "sets/pass_costs.h"

#include <ctype.h>
#include <stdio.h>

#include <algorithm>

#include "sets/glsl_text.h"

// A pass whose least frame is this many times the minimal set's least, and this
// much more, is far dearer. On llvmpipe's processor time, 20 checks across the
// gallery with two busy processes a core put every pass at 1.76 times the
// minimal's at most (bench/cost_bench.sh); a loop of 500 passes in the update was
// 10.7 times, points 8 pixels wide 3.9 times, a 200-pass loop a fragment 4.8 times.
static const double DEARER = 2.5;
static const double DEARER_BY_MS = 20.0;
// The least of fewer frames than this stands for nothing
static const int FRAMES_NEEDED = 3;
// A count this many times the minimal draw's is more than it
static const double MORE_WORK = 1.25;

bool SoftwareRenderer(const std::string& renderer)
{
    std::string lower;
    for (char c : renderer)
        lower += (char)tolower((unsigned char)c);
    for (const char* name : {"llvmpipe", "softpipe", "lavapipe", "swiftshader"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

static bool AllMeasured(const std::vector<double>& values)
{
    if (values.empty())
        return false;
    for (double value : values)
        if (!(value >= 0))
            return false;
    return true;
}

static bool ClockMeasured(const SetTimings& timings, CostClock clock)
{
    if (clock == COST_CPU)
        return AllMeasured(timings.update.cpu_ms) && AllMeasured(timings.draw.cpu_ms);
    return AllMeasured(timings.update.gpu_ms) && AllMeasured(timings.draw.gpu_ms);
}

CostClock CostClockFor(bool software, const SetTimings& set, const SetTimings& minimal)
{
    // NOTE: llvmpipe's timer leaves out the draw's vertex and geometry stages, so
    // there the processor's time is the whole of a pass
    if (software && ClockMeasured(set, COST_CPU) && ClockMeasured(minimal, COST_CPU))
        return COST_CPU;
    if (!software && ClockMeasured(set, COST_GPU) && ClockMeasured(minimal, COST_GPU))
        return COST_GPU;
    return COST_WALL;
}

const char* CostClockName(CostClock clock)
{
    switch (clock) {
    case COST_CPU:
        return "processor time";
    case COST_GPU:
        return "GPU time (timer queries)";
    default:
        return "time";
    }
}

static const std::vector<double>& OnClock(const PassTimings& timings, CostClock clock)
{
    return clock == COST_CPU ? timings.cpu_ms : clock == COST_GPU ? timings.gpu_ms : timings.wall_ms;
}

// The least and the most of the measured values, and how many there are
static int Spread(const std::vector<double>& values, double* least, double* most)
{
    int count = 0;
    for (double value : values) {
        if (!(value >= 0))
            continue;
        *least = count == 0 ? value : std::min(*least, value);
        *most = count == 0 ? value : std::max(*most, value);
        count++;
    }
    return count;
}

static PassCost JudgePass(const PassTimings& set, const PassTimings& minimal, CostClock clock)
{
    PassCost cost;
    cost.frames = Spread(OnClock(set, clock), &cost.least, &cost.most);
    cost.minimal_frames = Spread(OnClock(minimal, clock), &cost.minimal_least, &cost.minimal_most);
    if (cost.frames == 0 || cost.minimal_frames == 0 || cost.minimal_least <= 0)
        return cost;
    cost.over_minimal = cost.least / cost.minimal_least;
    cost.judged = cost.frames >= FRAMES_NEEDED && cost.minimal_frames >= FRAMES_NEEDED;
    // Load only adds time, so the least frame of each is the nearest to its cost
    cost.dearer = cost.judged && cost.over_minimal > DEARER && cost.least > cost.minimal_least + DEARER_BY_MS;
    return cost;
}

CostVerdict JudgeCosts(const SetTimings& set, const SetTimings& minimal, CostClock clock)
{
    CostVerdict verdict;
    verdict.clock = clock;
    verdict.update = JudgePass(set.update, minimal.update, clock);
    verdict.draw = JudgePass(set.draw, minimal.draw, clock);
    return verdict;
}

static std::string Ms(double ms)
{
    return Decimal(ms, 1, " ms");
}

static std::string Times(double ratio)
{
    return Decimal(ratio, 1, " times");
}

std::string CostFigures(const PassCost& cost, bool minimal)
{
    double least = minimal ? cost.minimal_least : cost.least;
    double most = minimal ? cost.minimal_most : cost.most;
    int frames = minimal ? cost.minimal_frames : cost.frames;
    if (frames == 0)
        return "not measured";
    if (frames == 1)
        return Ms(least) + " (1 frame)";
    char spread[96];
    snprintf(spread, sizeof(spread), " (to %.1f ms over %d frames)", most, frames);
    return Ms(least) + spread;
}

// "the update's least frame takes 1180.1 ms of processor time (to 1250.3 ms over 4
// frames), 11.4 times the least of a minimal update's ... run beside it, 103.7 ms (to ...)"
static std::string Weighed(const char* pass, const char* minimal_pass, const PassCost& cost, CostClock clock)
{
    return std::string("the ") + pass + "'s least frame takes " + CostFigures(cost, false) + " of " +
           CostClockName(clock) + ", " + Times(cost.over_minimal) + " the least of " + minimal_pass +
           " run beside it on this driver, " + CostFigures(cost, true);
}

static std::string Share(double ratio)
{
    return Decimal(ratio, 2);
}

void ReportPassCosts(const std::string& dir, const SetBuild& build, const ShaderSetTexts& set,
                     const CostVerdict& verdict, const DrawWork& work, Findings* findings)
{
    if (verdict.update.dearer)
        // The update runs once a particle in either set, so its cost is its own code's
        AddFinding(findings, PathInSet(dir, FILE_UPDATE_VERTEX), NO_LINE, NO_LINE, "warning",
                   Weighed("update", "a minimal update's (nextpos = pos, ...)", verdict.update, verdict.clock) +
                       ": both run once a particle, so the cost is in tfvs.fx's own work");
    if (!verdict.draw.dearer)
        return;
    std::string figures =
        Weighed("draw", "a minimal draw's of one point a particle", verdict.draw, verdict.clock);
    double points = work.points > 0 ? (double)work.points : 1;
    bool more_primitives = build.has_geometry && work.minimal.primitives > 0 &&
                           work.set.primitives > MORE_WORK * work.minimal.primitives;
    bool more_fragments = work.set.statistics && work.minimal.statistics && work.minimal.fragments > 0 &&
                          work.set.fragments > MORE_WORK * work.minimal.fragments;
    std::string fragments;
    if (more_fragments)
        fragments = Grouped(work.set.fragments) + " fragments run, " +
                    Times((double)work.set.fragments / work.minimal.fragments) + " the minimal draw's " +
                    Grouped(work.minimal.fragments);
    if (more_primitives) {
        Declaration max_line = FindDeclaration(set.Text(FILE_RENDER_GEOMETRY), "layout", "max_vertices");
        AddFinding(findings, PathInSet(dir, FILE_RENDER_GEOMETRY), max_line.line, max_line.column, "warning",
                   figures + ": the geometry stage may emit " + Grouped(build.max_vertices) +
                       " vertices a point (max_vertices) and emits " + Share(work.set.primitives / points) +
                       " primitives a point, the minimal one " + Share(work.minimal.primitives / points) +
                       (more_fragments ? ", and " + fragments : ""));
    } else if (more_fragments) {
        AddFinding(findings, PathInSet(dir, FILE_RENDER_FRAGMENT), NO_LINE, NO_LINE, "warning",
                   figures + ": " + fragments);
    } else {
        // No count is larger, so what costs is the code each vertex or fragment runs
        std::string counted = work.set.statistics && work.minimal.statistics
                                  ? "primitives or fragments"
                                  : "primitives (the driver counts no fragments)";
        AddFinding(findings, dir, NO_LINE, NO_LINE, "warning",
                   figures + ": with no more " + counted +
                       " than the minimal draw, the cost is in the work each vertex or fragment does in " +
                       PathInSet(dir, FILE_RENDER_VERTEX) + (build.has_geometry ? ", " + PathInSet(dir, FILE_RENDER_GEOMETRY) : "") +
                       " or " + PathInSet(dir, FILE_RENDER_FRAGMENT));
    }
}
