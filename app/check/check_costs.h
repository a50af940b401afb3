// What a frame of the set costs against a minimal set's on the same driver: the
// minimal set's programs and its frames run beside the set's, the medians the
// summary shows, and the costs weighed by sets/pass_costs.
#pragma once

#include <vector>

#include "app/check/check_queries.h"
#include "app/check/check_summary.h"
#include "sets/findings.h"
#include "sets/pass_costs.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

// Each frame's times, in ms, in the order run
struct FrameTimes {
    std::vector<double> update_ms, draw_ms, update_gpu_ms, draw_gpu_ms;
    // The process's processor time over each pass
    std::vector<double> update_cpu_ms, draw_cpu_ms;
};

// The minimal set (an identity update; one point a particle in one colour),
// built from its own texts (sets/minimal_set), and what its frames took
struct MinimalSet {
    SetPrograms programs;
    FrameQueries queries;
    FrameTimes times;
    // What its last draw's stages ran
    DrawCounts draw;
};

// The medians of the frames measured, the first left out where there are more:
// llvmpipe builds a program at its first draw
PassTimes TimesOf(const FrameTimes& frames);
void AddFrameTimes(FrameTimes* times, const QueriedFrame& frame, bool timer);

// Builds the minimal set, with a geometry stage of one point where the set has
// one, and runs its warm-up frame
void StartMinimalSet(MinimalSet* minimal, bool with_geometry);
// Whether a minimal frame runs beside the set's frame (counted from 1) of frames
bool MinimalBeside(int frame, int frames);
// A minimal frame right after the set's frame beside, on the frame to come
void RunMinimalBeside(MinimalSet* minimal, int frame_index);
// The set's frames (its first left out) and the minimal set's, as the costs weigh them
SetTimings TimingsOf(const FrameTimes& frames, bool after_first);
// Its times, and both sets' costs weighed against each other (set_times the set's
// frames), into the summary; deletes its programs and queries
void EndMinimalSet(MinimalSet* minimal, const FrameTimes& set_times, CheckSummary* summary);

// A warning for each pass far dearer than the minimal set's, with the figures
void ReportCosts(const CheckSummary& summary, const ShaderSetTexts& set, Findings* findings);
