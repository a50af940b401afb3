// The steps the real-GL tests share, over the start-up and teardown of real_run.h.
#pragma once

#include <string>
#include <vector>

// The particle buffers themselves: the tests read them back directly
#include "particles/particle_store.h"
#include "tests/support/real_run.h"

// Deletes and rebuilds both programs from the working directory, as F5 does; returns what the build printed.
std::string BuildPrograms();

// The first float_count floats of a buffer.
std::vector<float> ReadBuffer(GLuint buffer, int float_count);
