// Start-up and teardown on real GL in main's order, for real-GL tests and
// benchmarks: one window and GL context a process, on the X server in DISPLAY.
#pragma once

#include "gl/gl_window.h"

// Opens the window and attaches the context on first call; exits 1 with a line on
// standard error if it cannot.
GlWindow& StartRealGl();
// Seeds the particle buffers and makes the query, as start-up does.
void SeedRealRun();
// Deletes the query, the buffers and the programs, and leaves every name at 0.
void EndRealRun();
