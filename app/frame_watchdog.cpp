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
static std::atomic<const char*> doing_now(nullptr);
// Bumped at each piece of work, so that one piece is reported once
static std::atomic<unsigned> work_number(0);
static std::atomic<long long> work_started_ns(0);
// The piece of work last reported, 0 before any
static std::atomic<unsigned> reported_work(0);

static long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void Watch(double limit_seconds, WatchdogOverrun on_overrun)
{
    unsigned reported = 0;
    bool reported_any = false;
    WatchClock clock;
    const long long asked_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(LOOK_EVERY).count();
    std::unique_lock<std::mutex> lock(watchdog_mutex);
    while (!watchdog_stop.wait_for(lock, LOOK_EVERY, [] { return stopping; })) {
        const char* doing = doing_now.load();
        unsigned number = work_number.load();
        // Every look counts, idle or not, so that a stop is told from the work
        double seconds = WorkSeconds(&clock, number, work_started_ns.load(), NowNs(), asked_ns);
        if (doing == nullptr || (reported_any && number == reported))
            continue;
        if (seconds < limit_seconds)
            continue;
        reported = number;
        reported_any = true;
        reported_work.store(number);
        lock.unlock();
        on_overrun(doing, seconds);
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
    // The start time first, so the watchdog never pairs new work with an old clock
    work_started_ns.store(NowNs());
    work_number.fetch_add(1);
    doing_now.store(doing);
}

const char* WatchdogDoingNow()
{
    return doing_now.load();
}

bool WatchdogReportedWorkGoesOn()
{
    return doing_now.load() != nullptr && work_number.load() == reported_work.load();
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
