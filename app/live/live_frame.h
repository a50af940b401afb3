// One frame of zuna-live: zuna's two passes, the update left out while paused,
// each timed on the GPU (read a frame or two late, so nothing waits for it), a
// small sample of the state checked for NaN and infinity, and the figures the
// title and the summaries show.
#pragma once

#include <string>
#include <vector>

#include "gl/gl_window.h"

// The frame the next update makes, counted as zuna counts: 1 from the seed
extern int frame_index;
// Updates since the seed: the frame the picture shows
extern int frames_run;

// The queries, and whether the GL can time on the GPU (else CPU time is shown)
void StartFrameTiming();
void EndFrameTiming();

// Clears, runs the update if asked, draws the state last written, reads the
// picture into *picture if given, and presents. With count_primitives the draw's
// primitives go in *primitives.
void RunLiveFrame(GlWindow* gl_window, bool update, std::vector<unsigned char>* picture, bool count_primitives,
                  unsigned* primitives);
// The seeded state again, frame 1 next; false if the buffers cannot be made
bool RestartFromSeed();

// The passes' mean times since the last reset: "update 96.1 ms, draw 30.2 ms (GPU)"
std::string PassTimesText();
// Frames a second and the passes' times, measured since the last call
struct FrameFigures {
    double frames_a_second = 0;
    std::string pass_times;
};
FrameFigures TakeFrameFigures(double now_seconds);
void ResetFrameFigures();

// Seconds on a steady clock
double NowSeconds();
