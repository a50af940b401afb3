// What a good build's passes cost against a minimal set's, weighed as zuna-check
// weighs them (sets/pass_costs): the processor time of the build's first frames,
// a minimal set's frames run beside the last of them, once a build.
#pragma once

#include "app/live/live_diagnoses.h"
#include "app/live/live_session.h"

// The minimal set's programs and queries, made at the first build weighed, deleted
void EndLiveCosts(LiveCosts* costs);

// After an update's frame of the good build is presented: its passes' times (ms,
// on the wall clock and the process's processor time), a minimal frame beside it
// where one is due, and once the frames are in, a warning for a pass far dearer
// (a kind a build, as the frames' findings are)
struct LiveFrameCost {
    double update_wall_ms = -1, update_cpu_ms = -1;
    double draw_wall_ms = -1, draw_cpu_ms = -1;
};
void WeighLiveFrame(LiveSession* session, const LiveFrameCost& frame, FrameFindings* found);
