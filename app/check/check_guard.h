// What keeps a check from hanging or ending without a word: the watchdog over each
// pass, progress while frames run, Ctrl+C or a signal, and the driver's crash or
// the memory limit the supervision sees. Each of them reports the findings so far,
// with one error that says what was running, and exits 1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/run_supervision.h"

struct CheckRun;

// The time left is estimated from the last frames', not the first's (which builds)
const int FRAMES_ESTIMATED_FROM = 10;

// The progress lines' figures, written by the frames and read by the guard's thread
struct CheckProgress {
    std::mutex mutex;
    // Seconds on GlClockSeconds' clock
    double last_line = 0;
    double frame_ended[FRAMES_ESTIMATED_FROM + 1] = {};
    int frames_done = 0;
    int frames_total = 0;
};

// The guard's part of its run
struct CheckGuard {
    bool json = false;
    // --report's file, empty without one
    std::string report_path;
    // The set's folder and frames as asked, for a report that cannot read the summary
    std::string dir;
    int frames_asked = 0;
    // The files of each program as the lines name them ("data/tfvs.fx")
    std::string update_files;
    std::string draw_files;
    // The limit of every pass, and of the build and the first frame
    double pass_limit = 0;
    double first_limit = 0;
    // Whether ZUNA_TIME_LIMIT set the limits, or a test the pass's
    bool limit_given = false;
    bool limit_from_test = false;
    // The limit the watchdog runs with now
    double watchdog_limit = 0;
    std::atomic_flag report_claimed = ATOMIC_FLAG_INIT;
    // An end the supervision saw on the thread that failed, for the guard's own
    // thread to report: the line, written before the flag is raised
    char end_said[512] = {};
    std::atomic<bool> end_handed{false};
    CheckProgress progress;
    std::condition_variable progress_stop;
    bool progress_stopping = false;
    std::thread progress_thread;
};

// ZUNA_CHECK_PASS_LIMIT, and ZUNA_TIME_LIMIT as TakeSupervisionLimits took it, the
// limit of the build and of every pass: false after one line on standard error
// for a value that is no limit
bool TakeCheckLimits(CheckGuard* guard);
// Starts the watchdog, the console's control handler and the supervision's end
// over the run, printed as JSON or as text, with the HTML page at report_path
// (empty: none)
void StartCheckGuard(CheckRun* run, bool json, const std::string& report_path);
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
// "frame 12 of 600, about 81 s left" on standard error after a frame, at most a
// line a second (and after the last); while a frame runs long, a line every two
// seconds from the guard's own thread. Frame 0: the frames start.
void PrintCheckProgress(CheckRun* run, int frame, int frames);
// The line PrintCheckProgress prints at now_seconds on GlClockSeconds' clock, "" for none
std::string CheckProgressLine(CheckProgress* progress, int frame, int frames, double now_seconds);
