// One particle's update stepped into: the update that made the frame shown run
// again for that particle by the instrumented copy of the build that made it,
// every statement that ran printed with its value as zuna-check prints them, and
// the frame and particle a finding names, for the key that goes there.
#pragma once

#include <string>

#include "app/live/live_session.h"
#include "sets/findings.h"
#include "sets/made_frames.h"

// --inspect I against --at K: "" when they hold, else why not
std::string LiveInspectArguments(int particle, int at);
// The first frame a finding's text names ("made at frame 26", "the picture at
// frame 23") into *frame, and the particle it first met or names (NO_PARTICLE
// when none) into *particle; false when it names no frame
bool FrameNamed(const Finding& finding, int* frame, int* particle);
// Particle `particle` in the update that made the frame shown, inspected and its
// lines printed under `key` (an option's or a key's name); a line saying why not
// on the seed, or when the build that made the frame is no longer kept
void InspectFrameShown(LiveSession* session, int particle, const char* key);
// The first particle of each stream FindMadeFrames found made non-finite, inspected
// in the update that made it, by the good build that made those frames again: the
// expression that made it, as an error on its statement, into the session's inspected
void InspectWhereMade(LiveSession* session, const MadeFrame made[STREAM_COUNT], const bool wanted[STREAM_COUNT]);
