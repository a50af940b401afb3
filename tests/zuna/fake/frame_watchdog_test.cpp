// The watchdog reports a piece of work past its limit once, and nothing idle.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/frame_watchdog.h"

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

} // namespace
