// A watchdog over the GL work of the thread that draws: a step (a build, a
// frame's pass), as the drawing thread says it to gl/gl_work, that runs past the
// limit is reported, once, on the watchdog's own thread, while the drawing thread
// is still stuck in the driver. Until then it does nothing a driver or a window
// could see.
#pragma once

#include "gl/gl_work.h"

// Called on the watchdog's thread with what was being done and for how long.
// It may print and end the process; if it returns, the same piece of work is
// not reported again.
typedef void (*WatchdogOverrun)(const char* doing, double seconds);

// Starts the watchdog's thread; at most one watchdog a process, so one still
// running is stopped first
void StartWatchdog(double limit_seconds, WatchdogOverrun on_overrun);
// The drawing thread starts a step: doing names it and must outlive it (a string
// literal, or a buffer the caller keeps). Null: nothing is running. It is the
// step of gl_work's word, SayGlStep.
void WatchdogDoing(const char* doing);
// What was running when the watchdog last reported, as gl_work said it then
GlWork WatchdogReportedWork();
// Whether the piece of work last reported is still running: for a handler that
// waits on its own thread until either it ends or something else happens
bool WatchdogReportedWorkGoesOn();
// Ends the watchdog's thread; it reports nothing after
void StopWatchdog();
