// What a frame of the set costs against a minimal set's on the same driver: the
// minimal set's programs and its frames run beside the set's, the medians, and
// the warnings.
#pragma once

#include <vector>

#include "app/check/check_queries.h"
#include "app/check/check_summary.h"
#include "sets/findings.h"
#include "sets/set_reading.h"
#include "shaders/program_builder.h"

// Each frame's times, in ms, in the order run
struct FrameTimes {
    std::vector<double> update_ms, draw_ms, update_gpu_ms, draw_gpu_ms;
};

// The minimal set (an identity update; one point a particle in one colour),
// built from the checker's own text, and what its frames took
struct MinimalSet {
    SetPrograms programs;
    FrameQueries queries;
    FrameTimes times;
    // The set's frame over the minimal's run right after it, under the same load
    std::vector<double> update_pairs, draw_pairs;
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
void RunMinimalBeside(MinimalSet* minimal, int frame_index, const QueriedFrame& beside);
// The set's median over the minimal set's, the ratio printed and judged; negative
// when either is not measured or there are not enough frames to judge
double OverMinimal(double set_ms, double minimal_ms, bool enough);
// Its times, and the ratios of the set's medians over them, into the summary; deletes its programs and queries
void EndMinimalSet(MinimalSet* minimal, CheckSummary* summary);

// A warning for each pass far dearer than the minimal set's, with the figures
void ReportCosts(const CheckSummary& summary, const ShaderSetTexts& set, Findings* findings);
