// The watchdogs' clock, which leaves out the time the process was stopped (Ctrl+Z,
// SIGSTOP, a debugger, a suspended machine): a watcher that sleeps a short while
// and wakes far later than it asked was stopped with everything else, so that
// gap is no time the work it watches has run.
#pragma once

// A watcher's own: one a thread that looks
struct WatchClock {
    // When it last looked, on the steady clock in ns; negative before the first look
    long long last_look_ns = -1;
    // The piece of work being timed, and how long it was stopped
    unsigned work = 0;
    long long stopped_ns = 0;
};

// A sleep that overran by this much was no wait for the processor but a stop
const long long STOPPED_AFTER_NS = 1000000000LL;

// At each look, after a sleep of asked_ns: how long the piece of work numbered
// work (started at started_ns) has run by now_ns, less the time the process was
// stopped since it started. A new number starts the count afresh. A stop seen
// is also noted for StoppedWithin.
double WorkSeconds(WatchClock* clock, unsigned work, long long started_ns, long long now_ns, long long asked_ns);

// The stops every watcher has seen, for code that times work on the steady clock
// itself: how much of from_ns to to_ns the process was seen stopped. A watcher sees
// a stop only once it wakes after it, a look's time at most.
void NoteStop(long long from_ns, long long to_ns);
long long StoppedWithin(long long from_ns, long long to_ns);
