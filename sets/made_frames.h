// Where a value a read-back found non-finite was made. The run is exact, so the
// frames since a state known clean are made again from a copy of it, each read
// whole, and the last of them ends as it was: zuna-check and zuna-live name the
// same frame and count the same particles in it.
#pragma once

#include <functional>

#include "gl/gl_entry_points.h"
#include "sets/stream_watch.h"

// One frame's three streams, kept on the GPU
struct StateCopy {
    int frame = -1;
    GLuint buffer = 0;
};

// The state of `frame` (written to its set, frame mod 2) into the copy; nothing
// where the GL cannot copy buffers
void KeepState(StateCopy* copy, int frame);
void DeleteStateCopy(StateCopy* copy);

// A stream's first frame holding NaN or infinity among those made again
struct MadeFrame {
    // 0: none met; carried: the copy's own frame held it already, so it was made then or before
    int frame = 0;
    bool carried = false;
    int particles = 0;
    int first_particle = 0;
    int first_component = 0;
    // Every stream's figures at that frame, and the stream's count at the last frame made
    StreamFigures figures[STREAM_COUNT];
    int particles_at_last = 0;
    // The first particle's state as that frame's update read it and as it wrote
    // it, for an inspect of that update (not when carried)
    bool particle_read = false;
    uint32_t particle_before[STREAM_COUNT][4] = {};
    uint32_t particle_after[STREAM_COUNT][4] = {};
};

// For each stream in `wanted`: frames copy.frame (as kept) and copy.frame + 1 to
// `last`, each frame's update run by run_update(frame) on SetsOfFrame(frame), read
// until the stream's first NaN or infinity, with its first particle's state before
// and after that update. The sets hold `last`'s state again on return. Nothing is
// found without a copy kept.
void FindMadeFrames(const StateCopy& copy, int last, const bool wanted[STREAM_COUNT],
                    const std::function<void(int frame)>& run_update, MadeFrame made[STREAM_COUNT]);
// A finding's go-there frame: the one before the value was made (the copy's own when carried)
int FrameBeforeMade(const MadeFrame& made);
// What FindMadeFrames found, as the watch's first NaN or infinity of each stream wanted
void NoteMadeFrames(const MadeFrame made[STREAM_COUNT], const bool wanted[STREAM_COUNT], int last,
                    StreamWatch* watch);
