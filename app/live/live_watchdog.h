// zuna-live's watchdog over a frame's passes and its builds, as gl_work says them, with two limits: past the first a
// frame is said to be slow and, if it returns, its build is thrown away as too
// slow (live_build); past the second it is taken for one that never ends, and
// zuna-live ends with status 1. A build past the first limit is said once and
// waited for, up to ZUNA_TIME_LIMIT when given. Esc with the window's focus
// quits meanwhile.
#pragma once

#include <string>

#include "platform/os.h"

// The step a build is, as zuna-live says it to the watchdog
inline constexpr char DOING_BUILD[] = "a build (the compile and link of the four files)";

// Starts the watchdog over the drawing thread, the window's Esc read while a
// frame runs past the first limit
void StartLiveWatchdog(HWND hwnd, double first_limit_seconds, double second_limit_seconds);
// Whether the window had the focus as the step about to run began
void WatchFocus(bool window_has_focus);
// The work the watchdog's lines name, as gl_work says it now, had it run `seconds`:
// "frame 3 of build 2 has been in the update (tfvs.fx) for 12.0 s"
std::string WatchedNow(double seconds);
