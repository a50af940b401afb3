// zuna-live's watchdog over a frame's passes, with two limits: past the first a
// frame is said to be slow and, if it returns, its build is thrown away as too
// slow (live_build); past the second it is taken for one that never ends, and
// zuna-live ends with status 1. A build past the first limit is said once and
// waited for, up to ZUNA_TIME_LIMIT when given. Esc with the window's focus
// quits meanwhile.
#pragma once

#include <string>

#include "platform/os.h"

// Starts the watchdog over the drawing thread, the window's Esc read while a
// frame runs past the first limit
void StartLiveWatchdog(HWND hwnd, double first_limit_seconds, double second_limit_seconds);
// The frame and build the next piece of work belongs to, for the lines
void WatchFrame(int frame, int build, bool window_has_focus);
// An update run with nothing drawn: frame `frame` made again by its own build from
// the state kept at frame `again_from` (a jump), or made on (MADE_ON); the focus
// stays as the last frame saw it
const int MADE_ON = -1;
void WatchUndrawnUpdate(int frame, int build, int again_from);
// A build about to run, which has no frame
void WatchBuild(int build, bool window_has_focus);
// The work the watchdog's lines name, had it run `seconds`: "frame 3 of build 2
// has been in the update (tfvs.fx) for 12.0 s"
std::string WatchedNow(double seconds);
