#include "app/watch_clock.h"

double WorkSeconds(WatchClock* clock, unsigned work, long long started_ns, long long now_ns, long long asked_ns)
{
    long long overran = clock->last_look_ns < 0 ? 0 : now_ns - clock->last_look_ns - asked_ns;
    clock->last_look_ns = now_ns;
    if (work != clock->work) {
        clock->work = work;
        clock->stopped_ns = 0;
    }
    long long ran = now_ns - started_ns;
    // Work that started during the stop, or after it, was stopped at most since it started
    if (overran > STOPPED_AFTER_NS)
        clock->stopped_ns += overran < ran - clock->stopped_ns ? overran : ran - clock->stopped_ns;
    long long counted = ran - clock->stopped_ns;
    return counted > 0 ? counted / 1e9 : 0.0;
}
