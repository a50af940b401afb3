// zuna-snapshot when the driver dies under it, takes all the memory or never
// returns: one line on standard error naming what was running, and status 1. Each
// run is a child process of its own, started afresh, since each ends the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "tests/snapshot/fake/snapshot_fixture.h"
#include "tests/support/fake/fake.h"
#include "tests/support/literally.h"

namespace {

const char DRAW_PROGRAM[] = "render_prog (rendervs.fx, rendergs.fx, renderfs.fx)";

// The whole of standard error: the frames' progress, then the line and nothing after it
std::string OnlyLine(const std::string& line_pattern)
{
    return "^(frame [0-9]+ of [0-9]+\n)*" + line_pattern + "\n$";
}

// A write to a page no one may touch, as a driver's stray pointer does
void WriteToForbiddenPage()
{
    void* page = mmap(NULL, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        abort();
    *(volatile int*)page = 1;
}

// Each frame holds a page the compiler cannot drop, until the stack runs out
int RunOutOfStack(int depth)
{
    volatile char page[4096];
    page[0] = (char)depth;
    if (depth >= 0)
        return RunOutOfStack(depth + 1) + page[0];
    return page[0];
}

// Longer than any limit set here; a run the supervision fails to end then goes on
// to exit 0, and the test fails instead of hanging
void Hang()
{
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

struct RunSupervisionTest : SnapshotTest {
    void SetUp() override
    {
        SnapshotTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // The nth call (from 1) whose text starts with prefix does what, as the driver
    // would inside it; the run's folder goes first, since nothing is left to remove it
    void OnCall(const std::string& prefix, int nth, std::function<void()> what)
    {
        std::shared_ptr<int> seen = std::make_shared<int>(0);
        fs::path folder = root;
        fake.on_call = [=](const std::string& call) {
            if (call.rfind(prefix, 0) != 0 || ++*seen != nth)
                return;
            fs::remove_all(folder);
            what();
        };
    }

    // Standard error left as it is: the death test reads it
    void RunFrames(int frames)
    {
        ScriptDrains(frames);
        std::string count = std::to_string(frames);
        char* argv[] = {(char*)"zuna-snapshot", (char*)"shaders", count.data(), (char*)"out.png", NULL};
        SnapshotMain(4, argv);
    }
};

struct Death {
    const char* call;
    int nth;
    std::function<void()> what;
    std::string line;
};

TEST_F(RunSupervisionTest, ACrashOrAbortInTheDriverSaysWhatWasRunningAndExitsOne)
{
    const Death cases[] = {
        {"glCompileShader(", 1, WriteToForbiddenPage, "the driver crashed (access violation) while compiling tfvs.fx"},
        {"glCompileShader(", 3, [] { abort(); }, "the driver aborted while compiling rendergs.fx"},
        // The recursion runs the stack out: the line is written from a stack of its own
        {"glLinkProgram(", 2, [] { RunOutOfStack(0); },
         std::string("the driver crashed (access violation) while linking ") + DRAW_PROGRAM},
        {"glDrawArrays(", 1, [] { raise(SIGFPE); },
         "the driver crashed (division by zero) while running frame 1's update pass, ctrl_prog (tfvs.fx)"},
        // On one of the driver's own threads, as llvmpipe draws
        {"glDrawArrays(", 2, [] { std::thread(WriteToForbiddenPage).join(); },
         std::string("the driver crashed (access violation) while running frame 1's draw pass, ") + DRAW_PROGRAM},
        {"glDrawArrays(", 4, [] { raise(SIGILL); },
         std::string("the driver crashed (illegal instruction) while running frame 2's draw pass, ") + DRAW_PROGRAM},
        {"glDrawArrays(", 5, [] { raise(SIGBUS); },
         "the driver crashed (bus error) while running frame 3's update pass, ctrl_prog (tfvs.fx)"},
    };
    for (const Death& c : cases) {
        EXPECT_EXIT(
            {
                OnCall(c.call, c.nth, c.what);
                RunFrames(3);
            },
            testing::ExitedWithCode(1), OnlyLine(Literally("zuna-snapshot: " + c.line)))
            << c.line;
    }
}

TEST_F(RunSupervisionTest, APieceOfWorkPastTheTimeLimitSaysWhatAndExitsOne)
{
    const Death cases[] = {
        {"glLinkProgram(", 1, Hang, "the driver had not returned after 1 s while linking ctrl_prog (tfvs.fx)"},
        {"glDrawArrays(", 3, Hang, "the driver had not returned after 1 s while running frame 2's update pass, "
                                   "ctrl_prog (tfvs.fx)"},
    };
    for (const Death& c : cases) {
        EXPECT_EXIT(
            {
                setenv("ZUNA_TIME_LIMIT", "1", 1);
                OnCall(c.call, c.nth, c.what);
                RunFrames(3);
            },
            testing::ExitedWithCode(1), OnlyLine(Literally("zuna-snapshot: " + c.line)))
            << c.line;
    }
}

// A limit in tenths is said in tenths: never "after 0 s" or "after 1 s" of a limit of 0.5
TEST_F(RunSupervisionTest, ATimeLimitInTenthsIsSaidInTenths)
{
    EXPECT_EXIT(
        {
            setenv("ZUNA_TIME_LIMIT", "0.5", 1);
            OnCall("glLinkProgram(", 1, Hang);
            RunFrames(1);
        },
        testing::ExitedWithCode(1),
        OnlyLine("zuna-snapshot: the driver had not returned after [0-9]+\\.[0-9] s while linking ctrl_prog "
                 "\\(tfvs\\.fx\\)"));
}

TEST_F(RunSupervisionTest, TheProcessPastTheMemoryLimitSaysWhatWasRunningAndExitsOne)
{
    // The limit well above what the run holds by its first compile (about 400 MiB,
    // most of it the fake's buffers and the seeding), and far below what the stage
    // being compiled takes
    const int ABOVE_THE_START_MIB = 1024;
    const size_t TAKEN_BYTES = (size_t)2048 << 20;
    EXPECT_EXIT(
        {
            PROCESS_MEMORY_COUNTERS counters{};
            if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
                exit(3);
            int limit_mib = (int)(counters.WorkingSetSize >> 20) + ABOVE_THE_START_MIB;
            setenv("ZUNA_MEMORY_LIMIT", std::to_string(limit_mib).c_str(), 1);
            OnCall("glCompileShader(", 2, [] {
                std::vector<char> taken(TAKEN_BYTES, 1);
                Hang();
            });
            RunFrames(1);
        },
        testing::ExitedWithCode(1),
        OnlyLine(Literally("zuna-snapshot: the driver took more than ") + "[0-9]+" +
                 Literally(" MiB while compiling rendervs.fx")));
}

const char* const SET_FILES[] = {"tfvs.fx", "rendervs.fx", "rendergs.fx", "renderfs.fx"};

// The limit well above what the run holds by its first compile (see below)
const int ABOVE_THE_START_MIB = 1024;

void LimitMemoryAboveNow()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        exit(3);
    int limit_mib = (int)(counters.WorkingSetSize >> 20) + ABOVE_THE_START_MIB;
    setenv("ZUNA_MEMORY_LIMIT", std::to_string(limit_mib).c_str(), 1);
}

TEST_F(RunSupervisionTest, EachFilesCompileIsNamedInACrashAHangOrAMemoryBlowUp)
{
    for (int file = 0; file < 4; file++) {
        std::string name = SET_FILES[file];
        EXPECT_EXIT(
            {
                OnCall("glCompileShader(", file + 1, [] { raise(SIGSEGV); });
                RunFrames(1);
            },
            testing::ExitedWithCode(1),
            OnlyLine(Literally("zuna-snapshot: the driver crashed (access violation) while compiling " + name)))
            << name;
        EXPECT_EXIT(
            {
                setenv("ZUNA_TIME_LIMIT", "1", 1);
                OnCall("glCompileShader(", file + 1, Hang);
                RunFrames(1);
            },
            testing::ExitedWithCode(1),
            OnlyLine(Literally("zuna-snapshot: the driver had not returned after 1 s while compiling " + name)))
            << name;
        EXPECT_EXIT(
            {
                LimitMemoryAboveNow();
                OnCall("glCompileShader(", file + 1, [] {
                    std::vector<char> taken((size_t)2048 << 20, 1);
                    Hang();
                });
                RunFrames(1);
            },
            testing::ExitedWithCode(1),
            OnlyLine(Literally("zuna-snapshot: the driver took more than ") + "[0-9]+" +
                     Literally(" MiB while compiling " + name)))
            << name;
    }
}

TEST_F(RunSupervisionTest, AddressSpaceReservedButNeverUsedIsNoMemoryTaken)
{
    // 64 GiB reserved and never touched, far past the limit, under a compile that
    // hangs: the time limit ends it, never the memory limit
    EXPECT_EXIT(
        {
            LimitMemoryAboveNow();
            setenv("ZUNA_TIME_LIMIT", "1", 1);
            OnCall("glCompileShader(", 2, [] {
                void* reserved = mmap(NULL, (size_t)64 << 30, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                if (reserved == MAP_FAILED)
                    exit(4);
                Hang();
            });
            RunFrames(1);
        },
        testing::ExitedWithCode(1),
        OnlyLine(Literally("zuna-snapshot: the driver had not returned after 1 s while compiling rendervs.fx")));
}

} // namespace
