// What keeps a check from hanging or ending without a word: the watchdog over each
// pass, progress while frames run, and Ctrl+C or a signal. Each of them reports
// the findings so far, with one error that says what was running, and exits 1.
#pragma once

#include <mutex>
#include <string>

#include "app/check/check_summary.h"
#include "sets/findings.h"
#include "sets/set_reading.h"

// Held while the run changes its findings or its summary, so that another thread
// can report them whole
extern std::timed_mutex check_run_mutex;

// ZUNA_CHECK_PASS_LIMIT, and ZUNA_TIME_LIMIT as TakeSupervisionLimits took it, the
// limit of the build and of every pass: false after one line on standard error
// for a value that is no limit
bool TakeCheckLimits();
// Starts the watchdog and the console's control handler over the run's summary
// and findings, printed as JSON or as text
void StartCheckGuard(bool json, CheckSummary* summary, Findings* findings);
void StopCheckGuard();
// Where a report on an early end writes the HTML page too; set is null until read
void CheckGuardReport(const std::string& path, const ShaderSetTexts* set);
// From the second frame on, the watchdog's limit is the pass's, not the first frame's
void CheckGuardFirstFrameDone();
// After the build: a limit a test set holds from the first frame on
void CheckGuardBuildDone();
// Claims the one report of the run: false when another thread is already
// reporting, and will end the process
bool ClaimReport();
// "frame 12 of 600, about 81 s left" on standard error after a frame, at most a
// line a second (and after the last); while a frame runs long, a line every two
// seconds from the guard's own thread. Frame 0: the frames start.
void PrintCheckProgress(int frame, int frames);
// The line PrintCheckProgress prints at now_seconds on the steady clock, "" for none
std::string CheckProgressLine(int frame, int frames, double now_seconds);
