// One real window and GL context per test process, on the X server in DISPLAY.
#pragma once

#include "gl_window.h"

// Opens the window and attaches the context on first call; fails the test if it cannot.
GlWindow& StartRealGl();
