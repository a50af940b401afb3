// The inspects' state, a part of its run: the particle --inspect asks for, the
// update stage's instrumented copy and the non-finite values' inspects. Apart from
// the inspects' functions so that the run can hold it whole.
#pragma once

#include <vector>

#include "sets/particle_inspect.h"

struct CheckInspect {
    // --inspect I --frame K; -1 without
    int particle = -1;
    int frame = 0;
    // The update stage's copy, instrumented once the set is read and built on the driver when first run
    InspectCopy copy;
    // The draw's stages' copies, instrumented when the particle asked for is inspected
    DrawCopies draw;
    // The non-finite values' inspects, for the findings
    std::vector<ParticleInspect> made;
};
