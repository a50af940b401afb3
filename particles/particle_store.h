// The particle buffers themselves, [set][stream]: particles/'s own. The rest of
// the system reaches them through particles/'s functions (the passes, the update
// run, the reads and the copies); the tests name them to script and read the fake.
#pragma once

#include "particles/particle_buffers.h"

extern GLuint particle_buffers[SET_COUNT][STREAM_COUNT];
