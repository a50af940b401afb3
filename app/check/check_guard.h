// What keeps a check from hanging or ending without a word: the watchdog over each
// pass, progress while frames run, Ctrl+C or a signal, and the driver's crash or
// the memory limit the supervision sees. Each of them reports the findings so far,
// with one error that says what was running, and exits 1.
#pragma once

#include <string>

#include "app/check/check_guard_state.h"
#include "app/run_supervision.h"

struct CheckRun;

// ZUNA_CHECK_PASS_LIMIT, and ZUNA_TIME_LIMIT as TakeSupervisionLimits took it, the
// limit of the build and of every pass: false after one line on standard error
// for a value that is no limit
bool TakeCheckLimits(CheckGuard* guard);
// Starts the watchdog, the console's control handler and the supervision's end
// over the run, printed as JSON or as text, with the HTML page at report_path
// (empty: none)
void StartCheckGuard(CheckRun* run, bool json, const std::string& report_path);
// The watchdog and the guard's thread stopped; the console's handler stays to the
// process's end, so that a signal never cuts a report short
void StopCheckGuard(CheckRun* run);
// What the supervision does at its end (a crash, the memory limit): the guard's
// report, from its own thread
SupervisionEnd CheckGuardEnd();
// From the second frame on, the watchdog's limit is the pass's, not the first frame's
void CheckGuardFirstFrameDone(CheckRun* run);
// After the build: a limit a test set holds from the first frame on
void CheckGuardBuildDone(CheckRun* run);
// Claims the one report of the run: false when another thread is already
// reporting, and will end the process
bool ClaimReport(CheckRun* run);
// Ctrl+C or SIGTERM that came while the run's own report was printed and written
// ("Ctrl+C (SIGINT)"), or "": it waited for the report, which is whole, and the run
// ends on it with status 1
std::string SignalDuringReport(CheckRun* run);
// "frame 12 of 600, about 81 s left" on standard error after a frame, at most a
// line a second (and after the last); while a frame runs long, a line every two
// seconds from the guard's own thread. Frame 0: the frames start.
void PrintCheckProgress(CheckRun* run, int frame, int frames);
// The line PrintCheckProgress prints at now_seconds on GlClockSeconds' clock, "" for none
std::string CheckProgressLine(CheckProgress* progress, int frame, int frames, double now_seconds);
