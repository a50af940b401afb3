#include "app/watch_clock.h"

#include <algorithm>
#include <mutex>

// The last stops seen, each once however many watchers saw it
static const int STOPS_KEPT = 16;
static std::mutex stops_lock;
static long long stops_from[STOPS_KEPT];
static long long stops_to[STOPS_KEPT];
static int stops_next = 0;
static int stops_count = 0;

void NoteStop(long long from_ns, long long to_ns)
{
    std::lock_guard<std::mutex> hold(stops_lock);
    for (int i = 0; i < stops_count; i++) {
        // Another watcher's sight of the same stop: one stop, the span both saw
        if (from_ns <= stops_to[i] && stops_from[i] <= to_ns) {
            stops_from[i] = std::min(stops_from[i], from_ns);
            stops_to[i] = std::max(stops_to[i], to_ns);
            return;
        }
    }
    stops_from[stops_next] = from_ns;
    stops_to[stops_next] = to_ns;
    stops_next = (stops_next + 1) % STOPS_KEPT;
    stops_count = std::min(stops_count + 1, STOPS_KEPT);
}

long long StoppedWithin(long long from_ns, long long to_ns)
{
    std::lock_guard<std::mutex> hold(stops_lock);
    long long stopped = 0;
    for (int i = 0; i < stops_count; i++) {
        long long overlap = std::min(to_ns, stops_to[i]) - std::max(from_ns, stops_from[i]);
        if (overlap > 0)
            stopped += overlap;
    }
    return stopped;
}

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
    if (overran > STOPPED_AFTER_NS) {
        NoteStop(now_ns - overran, now_ns);
        clock->stopped_ns += overran < ran - clock->stopped_ns ? overran : ran - clock->stopped_ns;
    }
    long long counted = ran - clock->stopped_ns;
    return counted > 0 ? counted / 1e9 : 0.0;
}
