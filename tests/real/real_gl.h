// One real window and GL context per test process, on the X server in DISPLAY,
// and the steps the real-GL tests share.
#pragma once

#include <string>
#include <vector>

#include "gl_window.h"

// Opens the window and attaches the context on first call; stops the process if it cannot.
GlWindow& StartRealGl();

// Seeds the particle buffers and makes the query, as start-up does.
void SeedRealRun();
// Deletes and rebuilds both programs from the working directory, as F5 does; returns what the build printed.
std::string BuildPrograms();
// Deletes the query, the buffers and the programs, and leaves every name at 0.
void EndRealRun();

// The first float_count floats of a buffer.
std::vector<float> ReadBuffer(GLuint buffer, int float_count);
