#include "app/live/live_memory.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "app/live/live_session.h"
#include "app/run_supervision.h"
#include "platform/os.h"
#include "sets/findings.h"

// Measured, not derived: zuna-live on the shipped set with --history 0 holds 715
// to 735 MiB resident on llvmpipe, natively and under Wine. Of it the particles'
// two sets (96 MiB), the diagnoses' two copies of a state (96 MiB), the pick's
// place buffer (16 MiB), and the driver's code, the set's two programs and the
// minimal set's, its outputs for a frame of 1,048,576 points and the window (about
// 520 MiB). A set that takes more (a dearer draw, the programs of the past builds
// kept) is what the history's giving way while running answers.
static const int LIVE_MEASURED_MIB = 736;
const int LIVE_OWN_MIB = LIVE_MEASURED_MIB + STATE_HEADROOM_MIB;

static std::string Mib(double mib)
{
    return Grouped((long long)floor(mib)) + " MiB";
}

static std::string States(int states)
{
    return CountOf(states, "state", "states") + " (" + Mib((double)states * STATE_MIB) + ")";
}

BudgetFit FitHistoryBudget(int budget_mib, bool given, double limit_mib, double available_mib)
{
    BudgetFit fit;
    fit.budget_mib = budget_mib;
    int asked = budget_mib / STATE_MIB;
    bool machine_binds = available_mib >= 0 && available_mib < limit_mib;
    double room_mib = (machine_binds ? available_mib : limit_mib) - LIVE_OWN_MIB;
    int fitting = std::max(0, (int)floor(room_mib / STATE_MIB));
    if (asked <= fitting)
        return fit;
    char bound[160];
    if (machine_binds)
        snprintf(bound, sizeof(bound), "the machine has %s available", Mib(available_mib).c_str());
    else
        snprintf(bound, sizeof(bound), "the memory limit is %.0f MiB (ZUNA_MEMORY_LIMIT)", limit_mib);
    std::string besides = "zuna-live takes about " + Mib(LIVE_OWN_MIB) + " besides";
    if (given) {
        fit.refused = "--history " + std::to_string(budget_mib) + " does not fit: " + bound + " and " + besides +
                      " the states, so " + (fitting == 0 ? "no state fits" : States(fitting) + " fit") +
                      ": give --history " + std::to_string(fitting * STATE_MIB) + " or less";
        return fit;
    }
    fit.budget_mib = fitting * STATE_MIB;
    std::string kept = fitting == 0 ? "going back is off" : States(fitting) + " kept to go back";
    fit.said = "history: " + kept + ", not the " + Mib(budget_mib) + " default: " + bound + " and " + besides +
               "; --history sets it";
    if (fitting == 0)
        fit.off_reason = std::string("going back is off: no state fits beside what zuna-live takes: ") + bound;
    return fit;
}

double MachineAvailableMib()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return -1;
    return status.ullAvailPhys / (1024.0 * 1024.0);
}

std::string NoRoomForState()
{
    double held = ProcessMemoryMib();
    double limit = MemoryLimitMib();
    char why[160] = "";
    if (held >= 0 && held + STATE_MIB + STATE_HEADROOM_MIB > limit)
        snprintf(why, sizeof(why), "zuna-live holds %s of its limit of %.0f MiB (ZUNA_MEMORY_LIMIT)",
                 Mib(held).c_str(), limit);
    double available = MachineAvailableMib();
    if (why[0] == 0 && available >= 0 && available < STATE_MIB + STATE_HEADROOM_MIB)
        snprintf(why, sizeof(why), "the machine has %s available", Mib(available).c_str());
    return why;
}

std::string MemoryShort(int* let_go_mib)
{
    double held = ProcessMemoryMib();
    double limit = MemoryLimitMib();
    *let_go_mib = 0;
    if (held < 0 || held + GIVE_WAY_MIB <= limit)
        return "";
    // Back down to where a state may be taken again
    *let_go_mib = (int)ceil(held + STATE_HEADROOM_MIB - limit);
    char why[160];
    snprintf(why, sizeof(why), "zuna-live holds %s of its limit of %.0f MiB (ZUNA_MEMORY_LIMIT)", Mib(held).c_str(),
             limit);
    return why;
}
