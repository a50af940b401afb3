// zuna-live's history against memory: the budget weighed at start over a table of
// limits, machines and budgets, and the history giving way while it runs, over
// the fake with a driver that takes the host's memory for each state as llvmpipe
// does, under the real supervision: the history yields and the set is never blamed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <map>
#include <string>

#include "app/live/live_history.h"
#include "app/live/live_memory.h"
#include "app/live/live_session.h"
#include "app/run_supervision.h"
#include "gl/companion_gl.h"
#include "particles/particle_buffers.h"
#include "tests/support/fake/fake.h"
#include "tests/support/literally.h"

namespace {

TEST(HistoryBudget, AtStartABudgetGivenThatCannotFitIsRefusedAndTheDefaultMadeToFit)
{
    const std::string LIMIT_4096 = "the memory limit is 4096 MiB (ZUNA_MEMORY_LIMIT)";
    const std::string BESIDES = "zuna-live takes about 800 MiB besides";
    struct Case {
        int budget_mib;
        bool given;
        double limit_mib;
        double available_mib;
        int taken_mib;
        std::string refused;
        std::string said;
    };
    const Case cases[] = {
        // The default, and what fits to the state under the limit: (4096 - 800) / 48 = 68 states
        {1024, false, 4096, 20000, 1024, "", ""},
        {3264, true, 4096, 20000, 3264, "", ""},
        {3300, true, 4096, 20000, 3300, "", ""},
        {3312, true, 4096, 20000, 0,
         "--history 3312 does not fit: " + LIMIT_4096 + " and " + BESIDES +
             " the states, so 68 states (3,264 MiB) fit: give --history 3264 or less",
         ""},
        {4000, true, 4096, 24000, 0,
         "--history 4000 does not fit: " + LIMIT_4096 + " and " + BESIDES +
             " the states, so 68 states (3,264 MiB) fit: give --history 3264 or less",
         ""},
        {10000000, true, 4096, 24000, 0,
         "--history 10000000 does not fit: " + LIMIT_4096 + " and " + BESIDES +
             " the states, so 68 states (3,264 MiB) fit: give --history 3264 or less",
         ""},
        // The machine's memory where it is less than the limit
        {2000, true, 4096, 2500, 0,
         "--history 2000 does not fit: the machine has 2,500 MiB available and " + BESIDES +
             " the states, so 35 states (1,680 MiB) fit: give --history 1680 or less",
         ""},
        {1024, false, 4096, 1500.9, 672, "",
         "history: 14 states (672 MiB) kept to go back, not the 1,024 MiB default: the machine has 1,500 MiB "
         "available and " +
             BESIDES + "; --history sets it"},
        // The machine unknown: the limit alone
        {3264, true, 4096, -1, 3264, "", ""},
        // The default under a low limit: what fits, or none
        {1024, false, 1000, 20000, 192, "",
         "history: 4 states (192 MiB) kept to go back, not the 1,024 MiB default: the memory limit is 1000 MiB "
         "(ZUNA_MEMORY_LIMIT) and " +
             BESIDES + "; --history sets it"},
        {1024, false, 800, 20000, 0, "",
         "history: going back is off, not the 1,024 MiB default: the memory limit is 800 MiB (ZUNA_MEMORY_LIMIT) "
         "and " +
             BESIDES + "; --history sets it"},
        {480, true, 1000, 20000, 0,
         "--history 480 does not fit: the memory limit is 1000 MiB (ZUNA_MEMORY_LIMIT) and " + BESIDES +
             " the states, so 4 states (192 MiB) fit: give --history 192 or less",
         ""},
        {96, true, 800, 20000, 0,
         "--history 96 does not fit: the memory limit is 800 MiB (ZUNA_MEMORY_LIMIT) and " + BESIDES +
             " the states, so no state fits: give --history 0 or less",
         ""},
        // No state asked for: nothing to weigh
        {0, true, 100, 50, 0, "", ""},
        {47, true, 100, 50, 47, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--history " + std::to_string(c.budget_mib) + (c.given ? "" : " (the default)") + ", limit " +
                     std::to_string(c.limit_mib) + ", available " + std::to_string(c.available_mib));
        BudgetFit fit = FitHistoryBudget(c.budget_mib, c.given, c.limit_mib, c.available_mib);
        EXPECT_EQ(fit.refused, c.refused);
        EXPECT_EQ(fit.said, c.said);
        if (c.refused.empty()) {
            EXPECT_EQ(fit.budget_mib, c.taken_mib);
        }
        EXPECT_EQ(fit.off_reason.empty(), c.given || c.taken_mib != 0);
    }
}

// The fake's driver takes the host's memory for each state's store, touched, as
// llvmpipe does, and gives it back when the buffer is deleted; its own mapping,
// so that no allocator of the test's keeps it
std::map<GLuint, void*> stores;
GLuint bound_copy_write = 0;

void TakeHostMemory(const std::string& call)
{
    unsigned target = 0, buffer = 0;
    long long bytes = 0;
    if (sscanf(call.c_str(), "glBindBuffer(0x%X, %u)", &target, &buffer) == 2 && target == GL_COPY_WRITE_BUFFER)
        bound_copy_write = buffer;
    if (sscanf(call.c_str(), "glBufferData(0x%X, %lld", &target, &bytes) == 2 && target == GL_COPY_WRITE_BUFFER) {
        void* store = mmap(NULL, (size_t)bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (store == MAP_FAILED)
            exit(5);
        memset(store, 1, (size_t)bytes);
        stores[bound_copy_write] = store;
    }
    if (call.rfind("glDeleteBuffers(", 0) == 0) {
        const char* names = strchr(call.c_str(), ',') + 1;
        char* end = NULL;
        for (unsigned long name = strtoul(names, &end, 10); end != names; name = strtoul(names, &end, 10)) {
            names = end;
            auto store = stores.find((GLuint)name);
            if (store != stores.end()) {
                munmap(store->second, (size_t)STATE_BYTES);
                stores.erase(store);
            }
        }
    }
}

// Host memory taken as a build or the driver's passing needs might, touched
void* TakeMib(double mib)
{
    size_t bytes = (size_t)(mib * 1024 * 1024);
    void* taken = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (taken == MAP_FAILED)
        exit(5);
    memset(taken, 1, bytes);
    return taken;
}

// The two lines of giving way to the limit, the first as a state would have passed
// it, the second as something else took memory
std::string GaveWayTwice()
{
    std::string holds = Literally("history: zuna-live holds ");
    holds += "[0-9,]+";
    holds += Literally(" MiB of its limit of ");
    holds += "[0-9]+";
    holds += Literally(" MiB (ZUNA_MEMORY_LIMIT), so the history gives way: ");
    std::string pattern = "^";
    pattern += holds;
    pattern += "[1-6] states? \\([0-9]+ MiB\\)";
    pattern += Literally(" from now on, not 21; going back still reaches the seed, from states further apart\n");
    pattern += holds;
    pattern += ".*\n$";
    return pattern;
}

struct GivingWay : testing::Test {
    LiveSession session;

    void SetUp() override
    {
        FakeResetWithGlContext();
        ASSERT_EQ(LoadCompanionGlEntryPoints(), nullptr);
        const GLuint names[2][3] = {{11, 12, 13}, {21, 22, 23}};
        memcpy(particle_buffers, names, sizeof(names));
        session.build_number = 1;
        session.builds.good.number = 1;
        session.builds.good.programs = {101, 102};
    }

    int Held() { return (int)(session.history.kept.size() + session.history.made_again.size()); }
};

TEST_F(GivingWay, AStateTheDriverHasNoMemoryForShrinksTheBudgetToTheStatesHeldAndGoingBackStillReachesTheSeed)
{
    // The driver refuses the fourth state's store
    int stores_asked = 0;
    fake.on_call = [&](const std::string& call) {
        if (call.rfind("glBufferData(0x8F37, ", 0) == 0 && ++stores_asked == 4)
            fake.errors.push_back(GL_OUT_OF_MEMORY);
    };
    HistoryOpen(&session.history, 1024);
    testing::internal::CaptureStdout();
    HistoryFromSeed(&session);
    HistoryRunOn(&session, 40);
    std::string said = testing::internal::GetCapturedStdout();
    fake.on_call = nullptr;
    EXPECT_EQ(said, "history: the driver had no memory for another state, so the history gives way: 3 states (144 "
                    "MiB) from now on, not 21; going back still reaches the seed, from states further apart\n");
    // The refused store deleted at once, and none asked for after
    EXPECT_EQ(stores_asked, 4);
    EXPECT_EQ(session.history.slots, 3);
    EXPECT_LE(Held(), 3);
    EXPECT_EQ(session.history.kept.front().frame, 0);
    // The session went on to the last frame asked for, with its build
    EXPECT_EQ(session.frames_run, 40);
    EXPECT_EQ(HistoryNewest(session.history), 40);
    EXPECT_EQ(session.builds.good.number, 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(HistoryGoTo(&session, 0, "Home"));
    EXPECT_TRUE(HistoryGoTo(&session, 37, "Left"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(session.frames_run, 37);
}

TEST_F(GivingWay, NoStateTakesTheProcessPastItsLimitAndTheHistoryGivesWayFirstWhenMemoryRunsShort)
{
    EXPECT_EXIT(
        {
            fake.on_call = TakeHostMemory;
            // Room for five or six states, under the real supervision of the limit
            double limit_mib = ProcessMemoryMib() + STATE_HEADROOM_MIB + 5.5 * STATE_MIB;
            setenv("ZUNA_MEMORY_LIMIT", std::to_string((int)limit_mib).c_str(), 1);
            if (!TakeSupervisionLimits("zuna-live"))
                exit(3);
            SuperviseRun("zuna-live", false);
            HistoryOpen(&session.history, 1024);
            testing::internal::CaptureStdout();
            HistoryFromSeed(&session);
            for (int frame = 1; frame <= 60; frame++) {
                HistoryRunOn(&session, 1);
                if (ProcessMemoryMib() > MemoryLimitMib())
                    exit(4);
            }
            int held_before = Held();
            // Something else takes memory, up to near the limit: the history lets go
            // of what brings the process back to where a state may be taken
            TakeMib(MemoryLimitMib() - 16 - ProcessMemoryMib());
            HistoryWithinMemory(&session);
            double after_mib = ProcessMemoryMib();
            std::string said = testing::internal::GetCapturedStdout();
            fprintf(stderr, "%s", said.c_str());
            bool yielded = Held() < held_before && after_mib + STATE_HEADROOM_MIB <= MemoryLimitMib() + 8;
            bool went_on = session.frames_run == 60 && session.builds.good.number == 1 &&
                           session.history.kept.front().frame == 0;
            exit(yielded && went_on ? 0 : 6);
        },
        testing::ExitedWithCode(0), GaveWayTwice());
}

TEST_F(GivingWay, AHistoryThatCanHoldNoStateTurnsGoingBackOffAndSaysWhy)
{
    // The driver refuses the seed's state
    fake.on_call = [](const std::string& call) {
        if (call.rfind("glBufferData(0x8F37, ", 0) == 0)
            fake.errors.push_back(GL_OUT_OF_MEMORY);
    };
    HistoryOpen(&session.history, 1024);
    testing::internal::CaptureStdout();
    HistoryFromSeed(&session);
    HistoryRunOn(&session, 5);
    HistoryGoTo(&session, 2, "Left");
    std::string said = testing::internal::GetCapturedStdout();
    fake.on_call = nullptr;
    EXPECT_EQ(said, "history: the driver had no memory for another state, so the history gives way: going back is "
                    "off from now on\n"
                    "Left: going back is off: the history gave way to memory (the driver had no memory for another "
                    "state)\n");
    EXPECT_EQ(session.frames_run, 5);
    EXPECT_EQ(session.history.slots, 0);
}

} // namespace
