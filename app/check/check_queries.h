// A frame's two passes with the checker's queries around them: each pass timed
// on the clock and, where the GL can, on its timer, and the draw's stages counted.
#pragma once

#include "app/check/check_summary.h"
#include "gl/companion_gl.h"
#include "sets/draw_counts.h"
#include "shaders/program_builder.h"

struct FrameQueries {
    bool timer = false;
    GLuint update_time = 0;
    GLuint draw_time = 0;
    DrawQueries draw;
};

// What one frame's passes took and drew; the GPU times negative without a timer,
// the processor times where the system gives none
struct QueriedFrame {
    double update_ms = 0;
    double draw_ms = 0;
    // The process's processor time over each pass, every thread's
    double update_cpu_ms = -1;
    double draw_cpu_ms = -1;
    double update_gpu_ms = -1;
    double draw_gpu_ms = -1;
    DrawCounts counts;
};

void StartQueries(FrameQueries* queries);
void EndQueries(FrameQueries* queries);

// zuna's frame on programs, with the queries around each pass; each pass is the
// watchdog's piece of work, named by its label (null: not watched), until its
// figures are in. The picture is left in the back buffer, not presented.
QueriedFrame RunQueriedFrame(const SetPrograms& programs, int frame_index, const FrameQueries& queries,
                             const char* update_label, const char* draw_label);
