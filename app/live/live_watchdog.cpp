#include "app/live/live_watchdog.h"

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/frame_watchdog.h"
#include "app/main_window.h"
#include "app/run_supervision.h"
#include "app/watch_clock.h"
#include "gl/gl_work.h"

// How often a slow frame's watch looks at Esc and the clock
static const std::chrono::milliseconds LOOK_EVERY(30);

// The focus the drawing thread saw as the step began
static std::atomic<bool> focus_at_step(false);
static HWND watched_window = NULL;
static double first_limit = 0;
static double second_limit = 0;
// A build always ends for a valid set (a chain of 100,000 statements took seven
// minutes here), and one that grows without end meets the memory limit: it ends
// zuna-live only past a time limit given for it (ZUNA_TIME_LIMIT); 0: none
static double build_limit = 0;

void WatchFocus(bool window_has_focus)
{
    focus_at_step = window_has_focus;
}

static bool IsBuild(const GlWork& work)
{
    return work.step == DOING_BUILD;
}

// "frame 3 of build 2 has been in the update (tfvs.fx) for 12.0 s", or for a build,
// which has no frame, "build 2 has been in a build (...) for 12.0 s, compiling tfvs.fx"
static std::string Watched(const GlWork& work, double seconds)
{
    const char* doing = work.step != nullptr ? work.step : "nothing";
    char text[640];
    if (IsBuild(work)) {
        char compiling[256];
        DescribeGlWork(work, compiling, sizeof(compiling));
        snprintf(text, sizeof(text), "build %d has been in %s for %.1f s, %s", work.build, doing, seconds, compiling);
    } else if (work.made_from != GL_WORK_MADE_ON) {
        snprintf(text, sizeof(text),
                 "frame %d of build %d, made again from the state kept at frame %d, has been in %s for %.1f s",
                 work.frame, work.build, work.made_from, doing, seconds);
    } else {
        snprintf(text, sizeof(text), "frame %d of build %d has been in %s for %.1f s", work.frame, work.build, doing,
                 seconds);
    }
    return text;
}

std::string WatchedNow(double seconds)
{
    return Watched(GlWorkNow(), seconds);
}

// NOTE: on Windows GetFocus sees only its own thread's windows, so the focus the
// drawing thread saw as the frame began stands in for it there
static bool WindowHasFocus()
{
    return GetFocus() == watched_window || focus_at_step.load();
}

// On the watchdog's thread, from the first limit on: waits for the work to end,
// for Esc, or for the second limit (for a build, the time limit given)
static void OnSlowWork(const char* doing, double seconds)
{
    const GlWork work = WatchdogReportedWork();
    const bool build = IsBuild(work);
    const double end_limit = build ? build_limit : second_limit;
    if (build) {
        char ends[64] = "";
        if (end_limit > 0)
            snprintf(ends, sizeof(ends), " up to %.1f s (ZUNA_TIME_LIMIT)", end_limit);
        fprintf(stderr,
                "zuna-live: %s, past the limit of %.1f s; a valid set's build ends, so zuna-live waits for it%s, "
                "and Esc quits meanwhile\n",
                Watched(work, seconds).c_str(), first_limit, ends);
    } else {
        fprintf(stderr, "zuna-live: %s, past the first limit of %.1f s; at %.1f s zuna-live ends\n",
                Watched(work, seconds).c_str(), first_limit, end_limit);
    }
    // A press from before the frame is not for it
    GetAsyncKeyState(VK_ESCAPE);
    // Its own clock, so that a stop from here on is no time either
    WatchClock clock;
    const long long asked_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(LOOK_EVERY).count();
    const long long started_ns = GlClockNs();
    while (WatchdogReportedWorkGoesOn()) {
        double now = seconds + WorkSeconds(&clock, 1, started_ns, GlClockNs(), asked_ns);
        if (KeyDownOrPressed(VK_ESCAPE) && WindowHasFocus()) {
            if (build)
                printf("Esc: quit while build %d was in %s after %.1f s\n", work.build, doing, now);
            else
                printf("Esc: quit while frame %d was in %s after %.1f s\n", work.frame, doing, now);
            fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 0);
        }
        if (end_limit > 0 && now >= end_limit) {
            if (build)
                fprintf(stderr,
                        "zuna-live: %s, past the time limit of %.1f s (ZUNA_TIME_LIMIT): the driver did not build "
                        "the set in that time\n",
                        Watched(GlWorkNow(), now).c_str(), end_limit);
            else
                fprintf(stderr,
                        "zuna-live: %s, past the second limit of %.1f s: look for a loop that never ends "
                        "or runs too long there\n",
                        Watched(GlWorkNow(), now).c_str(), end_limit);
            fprintf(stderr,
                    "zuna-live: a %s that does not end cannot be taken back from the driver, so zuna-live ends "
                    "with status 1; fix the set and start it again\n",
                    build ? "build" : "frame");
            // The drawing thread is still inside the driver: end without waiting for it
            fflush(stdout);
            _Exit(FAILURE_STATUS);
        }
        std::this_thread::sleep_for(LOOK_EVERY);
    }
}

void StartLiveWatchdog(HWND hwnd, double first_limit_seconds, double second_limit_seconds)
{
    watched_window = hwnd;
    first_limit = first_limit_seconds;
    second_limit = second_limit_seconds > first_limit_seconds ? second_limit_seconds : first_limit_seconds;
    build_limit = GivenTimeLimit();
    StartWatchdog(first_limit, OnSlowWork);
}
