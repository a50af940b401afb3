// Whether a pass of a set is far dearer than a minimal set's on the same driver,
// and why: weighed on the clock the machine's other load moves least, by the least
// frame of each (load only ever adds time), with the counts of what the draw's
// stages ran naming the cause. zuna-check and zuna-live judge by this alone.
#pragma once

#include <string>
#include <vector>

#include "sets/draw_counts.h"
#include "sets/findings.h"
#include "sets/set_contract.h"
#include "sets/set_reading.h"

// The clock a cost is weighed on: the process's processor time on a software
// driver, whose own threads run the passes; the GL's timer where the GPU runs
// them; the wall clock where there is neither
enum CostClock { COST_CPU, COST_GPU, COST_WALL };

// One pass's time each frame on each clock, in ms, in the order run (negative:
// not measured that frame)
struct PassTimings {
    std::vector<double> wall_ms, cpu_ms, gpu_ms;
};

// A set's frames as measured (its first left out: a driver builds a program at its
// first draw), or the minimal set's run beside them
struct SetTimings {
    PassTimings update, draw;
};

// One pass weighed on the clock chosen
struct PassCost {
    // The least and the most a frame, the set's and the minimal set's
    double least = -1, most = -1;
    double minimal_least = -1, minimal_most = -1;
    int frames = 0, minimal_frames = 0;
    // least over minimal_least; negative when either is not measured
    double over_minimal = -1;
    // Enough frames of both to judge
    bool judged = false;
    bool dearer = false;
};

struct CostVerdict {
    CostClock clock = COST_WALL;
    PassCost update, draw;
};

// Whether the renderer is one that runs on the processor (llvmpipe, softpipe,
// lavapipe under zink, SwiftShader)
bool SoftwareRenderer(const std::string& renderer);

// The clock to weigh on: the processor's on a software driver where every frame of
// both sets has its time, the GL timer's where every frame has one, else the wall's
CostClock CostClockFor(bool software, const SetTimings& set, const SetTimings& minimal);
// "processor time", "GPU time (timer queries)", "time"
const char* CostClockName(CostClock clock);

// Each pass of set against minimal's, on clock
CostVerdict JudgeCosts(const SetTimings& set, const SetTimings& minimal, CostClock clock);

// What the draw's stages ran at a frame, the set's and the minimal set's, for the cause
struct DrawWork {
    DrawCounts set;
    DrawCounts minimal;
    // Points drawn a frame
    long long points = 0;
};

// A warning for each pass the verdict finds dearer, on the file of its cause: the
// update on tfvs.fx; the draw on rendergs.fx's max_vertices where the geometry stage
// emits more primitives than the minimal one, else on renderfs.fx where more
// fragments run than the minimal draw's, else on the folder, naming the draw's files
void ReportPassCosts(const std::string& dir, const SetBuild& build, const ShaderSetTexts& set,
                     const CostVerdict& verdict, const DrawWork& work, Findings* findings);

// "update 82.1 ms (80.3 to 95.0 over 29 frames)": a pass's least, and its spread
std::string CostFigures(const PassCost& cost, bool minimal);
