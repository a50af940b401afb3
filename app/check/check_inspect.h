// zuna-check's inspects of one particle's update: the one --inspect I --frame K
// asks for, and each particle a NaN or infinity was first met in, in the update
// that made it, its error put on the statement that made it.
#pragma once

#include <string>

#include "app/check/check_inspect_state.h"
#include "particles/particle_buffers.h"
#include "sets/made_frames.h"

struct CheckRun;

// "--inspect I" and "--frame K" checked against each other and the frames asked; "" when they hold
std::string CheckInspectArguments(const CheckInspect& inspect, int frames, bool frames_given);
// The set's update stage instrumented, and the summary told when it cannot be
void InstrumentUpdate(CheckRun* run);
// After the update of `frame` on `sets`: the particle asked for inspected there
void InspectAsked(CheckRun* run, int frame, FrameSets sets);
// The particles FindMadeFrames read where a stream was first made non-finite, inspected
void InspectMadeFrames(CheckRun* run, const MadeFrame made[STREAM_COUNT], const bool wanted[STREAM_COUNT]);
// Each non-finite value the inspects named, as an error on its statement
void ReportInspectedNonFinite(CheckRun* run);
void EndInspects(CheckRun* run);
