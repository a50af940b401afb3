// A good build's programs run once on one particle before its first frame: the
// driver finishes compiling a program at its first use (llvmpipe builds its
// shader variants inside the first draw), and that belongs to the build's time,
// not to frame 1's, which the slow-frame rule then judges as any other.
#pragma once

#include "shaders/program_builder.h"

// The update reads particle 0 of source_set into a scratch buffer of its own, and
// the draw draws that particle as the frame's draw would, in the frame's state,
// before the next frame's clear: no particle's state is written
void WarmUpPrograms(const SetPrograms& programs, int source_set);
