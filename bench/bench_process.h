// The benchmarks' whole-program runs: a command timed from start to exit, and two
// run one after the other in the order of the round.
#pragma once

#include <stdlib.h>

#include <string>

#include "bench/bench_clock.h"

// The command's time in ms, its output dropped; negative when it failed
inline double RunMs(const std::string& command)
{
    double start = NowMs();
    int status = system((command + " > /dev/null 2>&1").c_str());
    double ms = NowMs() - start;
    return status == 0 ? ms : -1;
}

inline std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A B in even rounds, B A in odd ones: neither side always runs on a warmer machine
inline void RunPairMs(int round, const std::string& a, const std::string& b, double* a_ms, double* b_ms)
{
    if (round % 2 == 0) {
        *a_ms = RunMs(a);
        *b_ms = RunMs(b);
    } else {
        *b_ms = RunMs(b);
        *a_ms = RunMs(a);
    }
}

// "A B" or "B A", as RunPairMs ran them
inline const char* PairOrder(int round)
{
    return round % 2 == 0 ? "A B" : "B A";
}
