// What zuna-check's summary reports, filled as the check goes.
#pragma once

#include <string>
#include <vector>

#include "app/check/check_series.h"
#include "sets/draw_counts.h"
#include "sets/particle_inspect.h"
#include "sets/pass_costs.h"
#include "sets/set_contract.h"

struct NonFiniteStream {
    std::string stream;
    int first_frame = 0;
    int particles_then = 0;
    int particles_at_end = 0;
};

// A pass's time a frame, medians in ms, negative where not measured: from its
// start until its results are in, and as the GL's timer queries give it (which on
// llvmpipe leave out the draw's vertex and geometry stages)
struct PassTimes {
    double update_ms = -1;
    double draw_ms = -1;
    double update_gpu_ms = -1;
    double draw_gpu_ms = -1;
};

// --inspect I --frame K's run of the particle, and whether the update stage can be inspected at all
struct InspectShown {
    bool asked = false;
    // Whether the frames reached it and it was tried
    bool ran = false;
    // Whether the update stage went through the front end (not when the frames were not run)
    bool instrumented = false;
    // The update stage's file as the lines name it
    std::string file;
    ParticleInspect inspect;
    // The draw of the frame for the particle, its vertex stage then its geometry stage
    std::vector<DrawStageInspect> draw_stages;
    // Empty when it can; else one line saying why not
    std::string why_not;
};

struct CheckSummary {
    std::string dir;
    SetBuild build;
    int frames_asked = 0;
    int frames_run = 0;
    // Empty when the frames ran; else why they did not
    std::string frames_skipped;
    double never_moved_share = 0;
    bool update_changed = false;
    std::vector<NonFiniteStream> non_finite;
    std::vector<unsigned> primitives;
    int picture_frame = 0;
    double lit_share = 0;
    // Negative when there was no frame before the last to compare with
    double changed_share = -1;
    long long lit_pixels = 0;
    DrawCounts last_draw;
    // Whether the GL can time the passes (GlCanTimePasses)
    bool timer_queries = false;
    // The pixels the last frame's draw writes, whatever their colour
    bool written_measured = false;
    PixelSpread written;
    // The set's, and the minimal set's measured in the same run
    PassTimes times;
    PassTimes minimal_times;
    // What the minimal set's last draw ran
    DrawCounts minimal_draw;
    // Each pass weighed against the minimal set's: the least frames of each on the
    // clock the machine's load moves least
    CostVerdict costs;
    // The ratios judged, the set's least over the minimal set's; negative when not measured
    double update_over_minimal = -1;
    double draw_over_minimal = -1;
    // Set when the run was cut short: by the watchdog, by a signal
    std::string ended_early;
    // Every frame's figures, where --json or --report asks for them
    FrameSeries series;
    InspectShown inspected;
};
