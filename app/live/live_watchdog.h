// zuna-live's watchdog over a frame's passes, with two limits: past the first a
// frame is said to be slow and, if it returns, its build is thrown away as too
// slow (live_build); past the second it is taken for one that never ends, and
// zuna-live ends with status 1. A build past the first limit is said once and
// waited for, up to ZUNA_TIME_LIMIT when given. Esc with the window's focus
// quits meanwhile.
#pragma once

#include "platform/os.h"

// Starts the watchdog over the drawing thread, the window's Esc read while a
// frame runs past the first limit
void StartLiveWatchdog(HWND hwnd, double first_limit_seconds, double second_limit_seconds);
// The frame and build the next piece of work belongs to, for the lines
void WatchFrame(int frame, int build, bool window_has_focus);
// A build about to run, which has no frame
void WatchBuild(int build, bool window_has_focus);
