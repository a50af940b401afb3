#include "app/frame_watchdog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/watch_clock.h"

// How often the watchdog looks: a tenth of a second is nothing beside a limit of seconds
static const std::chrono::milliseconds LOOK_EVERY(100);

// Never destroyed: a program that exit()s from elsewhere (Xlib when its display
// goes away) would otherwise end in std::terminate for a thread still joinable
static std::thread& watchdog_thread = *new std::thread;
static std::mutex watchdog_mutex;
static std::condition_variable watchdog_stop;
static bool stopping = false;
// What ran when last reported: written by the watchdog before its handler runs
static GlWork reported_work;
static std::atomic<bool> reported_any(false);

static void Watch(double limit_seconds, WatchdogOverrun on_overrun)
{
    WatchClock clock;
    const long long asked_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(LOOK_EVERY).count();
    std::unique_lock<std::mutex> lock(watchdog_mutex);
    while (!watchdog_stop.wait_for(lock, LOOK_EVERY, [] { return stopping; })) {
        GlWork work = GlWorkNow();
        // Every look counts, idle or not, so that a stop is told from the work
        double seconds = WorkSeconds(&clock, work.step_number, work.step_started_ns, GlClockNs(), asked_ns);
        if (work.step == nullptr || (reported_any.load() && work.step_number == reported_work.step_number))
            continue;
        if (seconds < limit_seconds)
            continue;
        reported_work = work;
        reported_any.store(true);
        lock.unlock();
        on_overrun(work.step, seconds);
        lock.lock();
        // The handler's time was this watcher's own, no stop of the process: its
        // next look must not take the gap for one
        clock.last_look_ns = -1;
    }
}

void StartWatchdog(double limit_seconds, WatchdogOverrun on_overrun)
{
    // One a process: a new one takes the place of one still running
    StopWatchdog();
    stopping = false;
    watchdog_thread = std::thread(Watch, limit_seconds, on_overrun);
}

void WatchdogDoing(const char* doing)
{
    SayGlStep(doing);
}

GlWork WatchdogReportedWork()
{
    return reported_work;
}

bool WatchdogReportedWorkGoesOn()
{
    GlWork now = GlWorkNow();
    return reported_any.load() && now.step != nullptr && now.step_number == reported_work.step_number;
}

void StopWatchdog()
{
    if (!watchdog_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(watchdog_mutex);
        stopping = true;
    }
    watchdog_stop.notify_one();
    watchdog_thread.join();
}
