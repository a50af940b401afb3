// zuna-live's history fitted to memory: the budget weighed at start against the
// process's memory limit and the machine's memory, beside what zuna-live takes
// without any state, and the room for one more state while it runs.
#pragma once

#include <string>

// Left free under the limit when the history takes a state: what a build, a
// frame's read-backs and the driver's passing needs may take above the steady
// level (about 15 MiB measured on llvmpipe with the shipped set)
const int STATE_HEADROOM_MIB = 64;
// The process this close to its limit, the history gives way
const int GIVE_WAY_MIB = 32;
// What zuna-live takes besides the states, with STATE_HEADROOM_MIB; see the .cpp
extern const int LIVE_OWN_MIB;

struct BudgetFit {
    // The budget to open: the one asked for, or a default made to fit
    int budget_mib = 0;
    // Why a budget given does not fit (refused with status 2), else empty
    std::string refused;
    // The line saying the default was made to fit, else empty
    std::string said;
    // Why going back is off when the default fits no state, else empty
    std::string off_reason;
};

// budget_mib from --history (given) or the default, against the process's limit
// and the machine's available memory (below 0: unknown, not weighed)
BudgetFit FitHistoryBudget(int budget_mib, bool given, double limit_mib, double available_mib);
// The machine's available memory in MiB, -1 when unknown
double MachineAvailableMib();
// Why one more state has no room, or empty: with it the process would come within
// STATE_HEADROOM_MIB of its limit, or the machine has not that much available
std::string NoRoomForState();
// Why the history must give way now, or empty, and the states' MiB to let go:
// the process within GIVE_WAY_MIB of its limit
std::string MemoryShort(int* let_go_mib);
