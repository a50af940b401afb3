#include "app/check/check_guard.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>

#include "app/check/check_html.h"
#include "app/check/check_report.h"
#include "app/command_line.h"
#include "app/frame_watchdog.h"
#include "app/run_supervision.h"
#include "app/watch_clock.h"
#include "platform/os.h"

// A pass past this many seconds is a frame that does not end: no set meant to be
// watched takes that long, even on llvmpipe (the shipped set's frame takes 0.15 s
// there), and a machine loaded six times over its cores made a 3 s frame 14 s
static const double PASS_LIMIT_SECONDS = 30.0;
// The build and the first frame, where a driver builds the programs at their first
// draw: zink under Wine took over 10 s there
static const double FIRST_FRAME_LIMIT_SECONDS = 120.0;
// For tests: a lower limit in seconds, for the first frame too (not the build)
static const char PASS_LIMIT_VARIABLE[] = "ZUNA_CHECK_PASS_LIMIT";
static const double PROGRESS_EVERY_SECONDS = 1.0;
static const double LONG_FRAME_EVERY_SECONDS = 2.0;
// The time left is estimated from the last frames', not the first's (which builds)
static const int FRAMES_ESTIMATED_FROM = 10;

std::timed_mutex check_run_mutex;

static bool report_json = false;
static CheckSummary* run_summary = nullptr;
static Findings* run_findings = nullptr;
// --report's file, and the set once it is read, for a report of a run ended early
static std::string report_path;
static const ShaderSetTexts* report_set = nullptr;
static std::atomic_flag report_claimed = ATOMIC_FLAG_INIT;
static double pass_limit = PASS_LIMIT_SECONDS;
// The build's and the first frame's
static double first_limit = FIRST_FRAME_LIMIT_SECONDS;
// Whether ZUNA_TIME_LIMIT set the limits
static bool limit_given = false;
// The limit the watchdog runs with now
static double watchdog_limit = FIRST_FRAME_LIMIT_SECONDS;
static bool limit_from_test = false;

static std::mutex progress_mutex;
static std::condition_variable progress_stop;
static bool progress_stopping = false;
static std::thread progress_thread;
// Seconds on the steady clock
static double last_line = 0;
static double frame_ended[FRAMES_ESTIMATED_FROM + 1];
static int frames_done = 0;
static int frames_total = 0;

bool ClaimReport()
{
    return !report_claimed.test_and_set();
}

// The findings so far and the error, as the run would have printed them; then exit 1
static void ReportAndExit(const std::string& error, const std::string& ended)
{
    if (!ClaimReport()) {
        // The other report ends the process
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    bool locked = check_run_mutex.try_lock_for(std::chrono::seconds(2));
    CheckSummary summary = *run_summary;
    Findings findings = *run_findings;
    // The set's texts only where no build can be changing them
    const ShaderSetTexts* set = locked ? report_set : nullptr;
    if (locked)
        check_run_mutex.unlock();
    AddFinding(&findings, summary.dir, NO_LINE, NO_LINE, "error", error);
    summary.ended_early = ended;
    fflush(stderr);
    if (report_json)
        PrintJson(summary, findings);
    else
        PrintText(summary, findings);
    fflush(stdout);
    std::string why = report_path.empty() ? "" : WriteHtmlReport(report_path, summary, findings, set);
    if (!why.empty())
        fprintf(stderr, "zuna-check: the report was not written: %s\n", why.c_str());
    // The drawing thread may be inside the driver: end here, without unwinding it
    _Exit(FAILURE_STATUS);
}

static void OnOverrun(const char* doing, double seconds)
{
    char figures[128];
    if (limit_given)
        snprintf(figures, sizeof(figures), "%.0f s, past the limit of %g s that ZUNA_TIME_LIMIT sets", seconds,
                 watchdog_limit);
    else
        snprintf(figures, sizeof(figures), "%.0f s, past the checker's limit of %g s a pass%s", seconds,
                 watchdog_limit, watchdog_limit > pass_limit ? " in the build and the first frame" : "");
    ReportAndExit(std::string(doing) + " has not ended after " + figures +
                      ": a frame that does not end (an endless or very long loop; llvmpipe ends a loop after 65,535 "
                      "passes, so there it is a slow frame)",
                  std::string(doing) + " did not end");
}

static BOOL WINAPI OnConsoleControl(DWORD ctrl_type)
{
    const char* what = ctrl_type == CTRL_C_EVENT ? "Ctrl+C (SIGINT)" : "a request to end (SIGTERM, or the console closed)";
    int done = 0, total = 0;
    {
        std::lock_guard<std::mutex> lock(progress_mutex);
        done = frames_done;
        total = frames_total;
    }
    ReportAndExit(std::string("the check was ended by ") + what + " after " + std::to_string(done) + " of " +
                      std::to_string(total) + " frames: these are the findings so far",
                  std::string("ended by ") + what);
    return TRUE;
}

static long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "about 81 s left", from the last frames' pace: the frames still to run times a
// frame's time; "" before there is one
static std::string TimeLeft()
{
    if (frames_done < 1)
        return "";
    int counted = frames_done < FRAMES_ESTIMATED_FROM ? frames_done : FRAMES_ESTIMATED_FROM;
    double last = frame_ended[frames_done % (FRAMES_ESTIMATED_FROM + 1)];
    double first = frame_ended[(frames_done - counted) % (FRAMES_ESTIMATED_FROM + 1)];
    double a_frame = (last - first) / counted;
    char text[64];
    snprintf(text, sizeof(text), ", about %.0f s left", a_frame * (frames_total - frames_done));
    return text;
}

static void WatchProgress()
{
    const std::chrono::milliseconds LOOK_EVERY(250);
    WatchClock clock;
    std::unique_lock<std::mutex> lock(progress_mutex);
    while (!progress_stop.wait_for(lock, LOOK_EVERY, [] { return progress_stopping; })) {
        long long now_ns = NowNs();
        // A frame's time running, the time the process was stopped left out
        double running = WorkSeconds(&clock, (unsigned)frames_done,
                                     (long long)(frame_ended[frames_done % (FRAMES_ESTIMATED_FROM + 1)] * 1e9), now_ns,
                                     std::chrono::duration_cast<std::chrono::nanoseconds>(LOOK_EVERY).count());
        if (frames_total == 0 || frames_done >= frames_total || now_ns / 1e9 - last_line < LONG_FRAME_EVERY_SECONDS)
            continue;
        fprintf(stderr, "frame %d of %d, frame %d running for %.0f s%s\n", frames_done, frames_total, frames_done + 1,
                running, TimeLeft().c_str());
        last_line = now_ns / 1e9;
    }
}

void CheckGuardReport(const std::string& path, const ShaderSetTexts* set)
{
    std::lock_guard<std::timed_mutex> lock(check_run_mutex);
    report_path = path;
    report_set = set;
}

bool TakeCheckLimits()
{
    double given = 0;
    if (!TakeEnvironmentLimit("zuna-check", PASS_LIMIT_VARIABLE, "seconds", &given))
        return false;
    limit_given = GivenTimeLimit() > 0;
    first_limit = limit_given ? GivenTimeLimit() : FIRST_FRAME_LIMIT_SECONDS;
    pass_limit = limit_given ? GivenTimeLimit() : PASS_LIMIT_SECONDS;
    // The build keeps its own limit, whatever a test asks of the frames
    limit_from_test = given > 0;
    if (limit_from_test) {
        pass_limit = given;
        limit_given = false;
    }
    return true;
}

void StartCheckGuard(bool json, CheckSummary* summary, Findings* findings)
{
    report_json = json;
    run_summary = summary;
    run_findings = findings;
    StartWatchdog(first_limit, OnOverrun);
    watchdog_limit = first_limit;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    std::lock_guard<std::mutex> lock(progress_mutex);
    // No line until the frames start
    frames_total = 0;
    last_line = NowNs() / 1e9;
    progress_stopping = false;
    progress_thread = std::thread(WatchProgress);
}

void StopCheckGuard()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    StopWatchdog();
    {
        std::lock_guard<std::mutex> lock(progress_mutex);
        progress_stopping = true;
    }
    progress_stop.notify_one();
    if (progress_thread.joinable())
        progress_thread.join();
}

void CheckGuardBuildDone()
{
    if (limit_from_test)
        CheckGuardFirstFrameDone();
}

void CheckGuardFirstFrameDone()
{
    if (watchdog_limit == pass_limit)
        return;
    StopWatchdog();
    watchdog_limit = pass_limit;
    StartWatchdog(pass_limit, OnOverrun);
}

std::string CheckProgressLine(int frame, int frames, double now_seconds)
{
    std::lock_guard<std::mutex> lock(progress_mutex);
    frames_done = frame;
    frames_total = frames;
    frame_ended[frame % (FRAMES_ESTIMATED_FROM + 1)] = now_seconds;
    if (frame == 0)
        return "";
    if (frame < frames && now_seconds - last_line < PROGRESS_EVERY_SECONDS)
        return "";
    last_line = now_seconds;
    return "frame " + std::to_string(frame) + " of " + std::to_string(frames) + TimeLeft() + "\n";
}

void PrintCheckProgress(int frame, int frames)
{
    std::string line = CheckProgressLine(frame, frames, NowNs() / 1e9);
    fputs(line.c_str(), stderr);
}
