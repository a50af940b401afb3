// What zuna does with a frame that has run past the watchdog's limit: the frame
// runs on the thread that handles the window's messages, so Esc can only reach
// the program through the watchdog's thread until the frame returns.
#pragma once

// How long a frame may take before Esc is read from the watchdog's thread: far
// more than any frame a set can be used with, so nothing changes for those
static const double FRAME_LIMIT_SECONDS = 30.0;

// The watchdog's handler: until the frame returns, Esc ends the run with status 0
// and one line on standard error saying the frame did not return
void QuitOnEscWhileTheFrameRuns(const char* doing, double seconds);
