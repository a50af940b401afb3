// The watchdog reports a piece of work past its limit once, and nothing idle.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_watchdog.h"
#include "app/watch_clock.h"

namespace {

std::mutex reports_mutex;
std::condition_variable reported;
std::vector<std::string> reports;

void Record(const char* doing, double)
{
    std::lock_guard<std::mutex> lock(reports_mutex);
    reports.push_back(doing);
    reported.notify_all();
}

// Waits for the report count to reach count; false if it does not within a long while
bool WaitForReports(size_t count)
{
    std::unique_lock<std::mutex> lock(reports_mutex);
    return reported.wait_for(lock, std::chrono::seconds(30), [count] { return reports.size() >= count; });
}

TEST(FrameWatchdog, WorkPastTheLimitIsReportedOnceAndIdleTimeNever)
{
    reports.clear();
    // A limit of zero: any work is past it at the watchdog's first look
    StartWatchdog(0.0, Record);
    WatchdogDoing("frame 1: the update pass");
    ASSERT_TRUE(WaitForReports(1));
    WatchdogDoing("frame 2: the draw pass");
    ASSERT_TRUE(WaitForReports(2));
    WatchdogDoing(nullptr);
    // A third piece of work shows that the watchdog still looks, and that the
    // second was not reported twice meanwhile
    WatchdogDoing("frame 3: the update pass");
    ASSERT_TRUE(WaitForReports(3));
    StopWatchdog();
    std::lock_guard<std::mutex> lock(reports_mutex);
    EXPECT_EQ(reports, (std::vector<std::string>{"frame 1: the update pass", "frame 2: the draw pass",
                                                 "frame 3: the update pass"}));
}

const long long MS = 1000000;

long long SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A handler that waits out a long piece of work, as zuna-live's does
void WaitPastAStop(const char* doing, double seconds)
{
    std::this_thread::sleep_for(std::chrono::nanoseconds(STOPPED_AFTER_NS) + std::chrono::milliseconds(500));
    Record(doing, seconds);
}

TEST(FrameWatchdog, TheTimeAHandlerWaitsIsNoStop)
{
    reports.clear();
    long long from = SteadyNs();
    StartWatchdog(0.0, WaitPastAStop);
    WatchdogDoing("frame 1: the update pass");
    ASSERT_TRUE(WaitForReports(1));
    // The watcher's next looks, after the handler returned
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    WatchdogDoing(nullptr);
    StopWatchdog();
    EXPECT_EQ(StoppedWithin(from, SteadyNs()), 0);
}

TEST(WatchClock, TimeTheProcessWasStoppedIsNoTimeTheWorkRan)
{
    WatchClock clock;
    const long long asked = 100 * MS;
    // Work 1 from 0, looked at every 100 ms
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 1, 0, 100 * MS, asked), 0.1);
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 1, 0, 200 * MS, asked), 0.2);
    // Stopped for 10 s: the look after it wakes 10 s late
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 1, 0, 10300 * MS, asked), 0.3);
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 1, 0, 10400 * MS, asked), 0.4);
    // A look late by less than a second is a busy machine: the time counts
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 1, 0, 11300 * MS, asked), 1.3);
    // New work starts its count afresh, without the old stop
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 2, 11350 * MS, 11400 * MS, asked), 0.05);
    // A second stop, of 20 s, over the same work
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 2, 11350 * MS, 31500 * MS, asked), 0.15);
    // Work begun just after a stop was stopped at most since it began
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 3, 39950 * MS, 40000 * MS, asked), 0.0);
    EXPECT_DOUBLE_EQ(WorkSeconds(&clock, 3, 39950 * MS, 40100 * MS, asked), 0.1);
}

TEST(WatchClock, AStopSeenByTwoWatchersIsTakenOutOnce)
{
    // Far from the other test's times, since the stops seen are the process's
    const long long at = 1000000 * MS;
    WatchClock first, second;
    const long long asked = 100 * MS;
    WorkSeconds(&first, 1, at, at + 100 * MS, asked);
    WorkSeconds(&second, 1, at, at + 150 * MS, asked);
    // Both wake after a 5 s stop, each from its own last look
    WorkSeconds(&first, 1, at, at + 5200 * MS, asked);
    WorkSeconds(&second, 1, at, at + 5230 * MS, asked);
    // Seen from 200 ms (the first's) to 5230 ms (the second's): once
    EXPECT_EQ(StoppedWithin(at, at + 6000 * MS), 5030 * MS);
    // Only what falls in the span asked for
    EXPECT_EQ(StoppedWithin(at + 5000 * MS, at + 6000 * MS), 230 * MS);
    EXPECT_EQ(StoppedWithin(at + 6000 * MS, at + 7000 * MS), 0);
}

} // namespace
