// One frame of zuna-live: zuna's two passes, the update left out while paused,
// each timed on the GPU (read a frame or two late, so nothing waits for it), a
// slice of the state and now and then the picture looked at as zuna-check
// would, and the figures the title and the summaries show.
#pragma once

#include <string>
#include <vector>

#include "app/live/live_diagnoses.h"
#include "app/live/live_session.h"
#include "gl/gl_window.h"
#include "sets/findings.h"

// The queries; timer queries where the GL has them
void StartFrameTiming(FrameTiming* timing);
void EndFrameTiming(FrameTiming* timing);

// Clears, runs the session's update if asked (its frame then moves on), draws the
// state last written, reads the picture into *picture if given, and presents.
// With count_primitives the draw's primitives go in *primitives. After an
// update, what the frame showed that zuna-check would find goes in *found,
// each kind once a build.
void RunLiveFrame(GlWindow* gl_window, LiveSession* session, bool update, std::vector<unsigned char>* picture,
                  bool count_primitives, unsigned* primitives, FrameFindings* found);
// The seeded state again, frame 1 next; false if the buffers cannot be made
bool RestartFromSeed(LiveSession* session);

// The passes' mean times since the last reset, in wall time and the GPU's beside it:
// "update 1060.2 ms (GPU 51.8 ms), draw 30.5 ms (GPU 30.2 ms)"
std::string PassTimesText(const FrameTiming& timing);
// Frames a second and the passes' times, measured since the last call
struct FrameFigures {
    double frames_a_second = 0;
    std::string pass_times;
};
FrameFigures TakeFrameFigures(FrameTiming* timing, double now_seconds);

// "the update (tfvs.fx)" or "the draw (rendervs.fx, rendergs.fx, renderfs.fx)"
std::string PassName(bool update);
// The update's name as the watchdog takes it, kept for the program's life
const char* UpdateDoing();

// A pass's wall time from its span on GlClockSeconds' clock, less the time the process was seen stopped
double PassWallSeconds(const double span[2]);
