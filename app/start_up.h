// Start-up and shutdown, shared by zuna and zuna-snapshot.
#pragma once

#include <string>

#include "gl/gl_window.h"

// Opens the main window, attaches the GL context, seeds the particle buffers and
// makes the query. 0 when all is ready; else the exit status, after one line
// saying what was missing: printed, or put in *failure if given.
int StartUp(GlWindow* gl_window, std::string* failure = nullptr);
// Deletes the query, the particle buffers and both programs, then the GL context.
void ShutDown(GlWindow* gl_window);
