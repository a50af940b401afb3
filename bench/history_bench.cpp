// zuna-live going back, on real GL in one run: a step back from frame NEWEST
// (each a jump to the frame before and its draw) over a forward step (an update
// and its draw) taken just before, over the last 50 of each; jumps to the frame
// farthest from a state kept and to frames spread over the last WINDOW frames, in
// updates' worth, the worst printed beside the least any spacing of the budget's
// states allows; a traced frame over an untraced one; and the resident memory the
// states took beyond what the same frames take with going back off.
//   history_bench [NEWEST [WINDOW [MIB]]]      (300, 1000 and 1024 unless given)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/live/live_build.h"
#include "app/live/live_frame.h"
#include "app/live/live_history.h"
#include "app/live/live_session.h"
#include "bench/bench_clock.h"
#include "bench/bench_quiet.h"
#include "bench/bench_session.h"
#include "gl/companion_gl.h"
#include "particles/particle_passes.h"
#include "tests/support/real_run.h"

static const int STEPS = 50;
static const int WARM_FRAMES = 20;
static const int JUMPS = 25;
static const int TRACE_ROUNDS = 10;
static const int TRACE_FRAMES = 3;
static const double STEP_GOAL = 1.5;
static const double JUMP_GOAL = 32;
static const double TRACE_GOAL = 1.02;

static LiveSession session;

// The fewest updates the worst jump to the last `window` of frames 0 to `newest`
// can take with `slots` states, however they are spaced: the seed is one of them,
// and each covers the frames after it up to the next
static int LeastWorstJump(int newest, int window, int slots)
{
    if (newest <= window)
        return (newest + 1 + slots - 1) / slots - 1;
    return slots < 2 ? newest : (window + slots - 2) / (slots - 1) - 1;
}

// The states the goal needs at the least, however they are spaced
static int SlotsForGoal(int newest, int window, int goal)
{
    int slots = 1;
    while (LeastWorstJump(newest, window, slots) > goal)
        slots++;
    return slots;
}

static long ResidentKib()
{
    FILE* status = fopen("/proc/self/status", "r");
    long kib = 0;
    char line[256];
    while (status != NULL && fgets(line, sizeof(line), status) != NULL)
        if (strncmp(line, "VmRSS:", 6) == 0)
            kib = atol(line + 6);
    if (status != NULL)
        fclose(status);
    return kib;
}

// One frame of zuna-live's, its update when asked, finished
static double Frame(GlWindow& gl_window, bool update)
{
    double start = NowMs();
    unsigned primitives = 0;
    FrameFindings found;
    RunLiveFrame(&gl_window, &session, update, NULL, false, &primitives, &found);
    if (update)
        PrintTrace(session.trace, session.frames_run, session.frames_run % 2, false);
    glFinish();
    return NowMs() - start;
}

// An update alone, as a jump makes them again
static double Update()
{
    double start = NowMs();
    HistoryRunOn(&session, 1);
    glFinish();
    return NowMs() - start;
}

int main(int argc, char** argv)
{
    int newest = argc > 1 ? atoi(argv[1]) : 300;
    int window = argc > 2 ? atoi(argv[2]) : 1000;
    int budget_mib = argc > 3 ? atoi(argv[3]) : HISTORY_DEFAULT_MIB;
    if (newest <= STEPS || window < 1 || budget_mib < STATE_MIB) {
        fprintf(stderr, "usage: history_bench [NEWEST [WINDOW [MIB]]], NEWEST past %d, MIB %d or more\n", STEPS,
                STATE_MIB);
        return 2;
    }
    session.shown_dir = ".";
    session.absolute_dir = ".";
    GlWindow& gl_window = StartBenchSession(&session);
    Quiet(true);
    BuildKeepingLastGood(&session);
    Quiet(false);
    // zuna-live's own memory first: frames with going back off, then the seed again
    Quiet(true);
    for (int i = 0; i < WARM_FRAMES; i++)
        Frame(gl_window, true);
    RestartFromSeed(&session);
    Quiet(false);
    long rss_before = ResidentKib();
    HistoryOpen(&session.history, budget_mib);
    if (session.history.slots == 0) {
        fprintf(stderr, "history_bench: %s\n", session.history.off_reason.c_str());
        return 1;
    }
    HistoryFromSeed(&session);

    // Forward to NEWEST, the last 50 forward steps timed; then 50 steps back
    Quiet(true);
    std::vector<double> forward_ms, back_ms;
    while (session.frames_run < newest) {
        double ms = Frame(gl_window, true);
        if (session.frames_run > newest - STEPS)
            forward_ms.push_back(ms);
    }
    for (int step = 0; step < STEPS; step++) {
        double start = NowMs();
        HistoryGoTo(&session, session.frames_run - 1, "Left");
        Frame(gl_window, false);
        back_ms.push_back(NowMs() - start);
    }
    Quiet(false);
    double forward_mean = 0, back_mean = 0;
    for (int i = 0; i < STEPS; i++) {
        forward_mean += forward_ms[i] / STEPS;
        back_mean += back_ms[i] / STEPS;
    }
    printf("steps back from frame %d, %d states of %d MiB kept every %d frames:\n", newest, session.history.slots,
           STATE_MIB, session.history.interval);
    PrintFigure("a forward step (update and draw), the last 50 to frame NEWEST", forward_ms);
    PrintFigure("a step back (the frame before made again, and its draw), 50 from NEWEST", back_ms);
    printf("  %-78s %9.3f     (goal <= %.2f)\n", "mean step back over mean forward step", back_mean / forward_mean,
           STEP_GOAL);

    // On to WINDOW frames, then jumps to frames spread over them, against an update's time
    Quiet(true);
    std::vector<double> update_ms;
    while (session.frames_run < window)
        update_ms.push_back(Update());
    Quiet(false);
    double update = Median(update_ms);
    int last = session.frames_run;
    int first = std::max(0, last - window + 1);
    // The frame farthest from the state it is made from, as the states stand now
    int farthest = first;
    for (int frame = first; frame <= last; frame++)
        if (frame - NearestKept(session.history, frame).frame > farthest - NearestKept(session.history, farthest).frame)
            farthest = frame;
    int spacing_worst = farthest - NearestKept(session.history, farthest).frame;
    std::vector<double> worths;
    double worst = 0;
    int worst_frame = 0;
    Quiet(true);
    for (int jump = 0; jump <= JUMPS; jump++) {
        // The farthest first, before other jumps leave states on the way; then odd
        // steps through the window, the newest frame's neighbours included
        int target = jump == 0 ? farthest : last - 1 - (int)(((long long)(jump - 1) * 397) % std::min(window, last));
        glFinish();
        double start = NowMs();
        HistoryGoTo(&session, target, "jump");
        glFinish();
        double worth = (NowMs() - start) / update;
        worths.push_back(worth);
        if (worth > worst) {
            worst = worth;
            worst_frame = target;
        }
    }
    // A jump to a frame kept: no update, the state copied back alone
    std::vector<double> copy_worths;
    for (int jump = 0; jump < JUMPS; jump++) {
        int target = session.history.kept[jump % session.history.kept.size()].frame;
        glFinish();
        double start = NowMs();
        HistoryGoTo(&session, target, "jump");
        glFinish();
        copy_worths.push_back((NowMs() - start) / update);
    }
    Quiet(false);
    int slots = session.history.slots;
    printf("jumps to %d frames of the last %d (the newest %d), %d MiB: %d states, %d of them kept every %d frames:\n",
           JUMPS + 1, window, last, budget_mib, slots, (int)session.history.kept.size(), session.history.interval);
    printf("  %-78s %9.1f ms\n", "an update (median)", update);
    printf("  %-78s %9.1f\n", "a jump in updates' worth (median)", Median(worths));
    printf("  %-78s %9.2f\n", "a jump to a frame kept (a state copied back) in updates' worth (median)",
           Median(copy_worths));
    printf("  %-78s %9.1f     (goal <= %.0f), to frame %d\n", "the worst jump in updates' worth", worst, JUMP_GOAL,
           worst_frame);
    printf("  %-78s %9d     to frame %d\n", "the updates the farthest frame from a state takes", spacing_worst,
           farthest);
    printf("  %-78s %9d\n", "the least any spacing of the budget's states allows", LeastWorstJump(last, window, slots));
    int goal_slots = SlotsForGoal(last, window, (int)JUMP_GOAL);
    printf("  %-78s %9d MiB  (%d states)\n", "the budget the goal needs at the least, however spaced",
           goal_slots * STATE_MIB, goal_slots);
    long rss_after = ResidentKib();
    printf("  %-78s %9ld MiB  (budget %d MiB)\n", "resident memory taken by the states",
           (rss_after - rss_before) / 1024, budget_mib);

    // Traced frames over untraced ones, side by side in alternating rounds
    std::vector<double> ratios;
    Quiet(true);
    for (int round = 0; round < TRACE_ROUNDS; round++) {
        double plain = 0, traced = 0;
        for (int order = 0; order < 2; order++) {
            bool trace = (order == 0) == (round % 2 == 0);
            session.trace.particle = trace ? 123457 : NO_PARTICLE;
            double ms = 0;
            for (int i = 0; i < TRACE_FRAMES; i++)
                ms += Frame(gl_window, true);
            (trace ? traced : plain) = ms;
        }
        ratios.push_back(traced / plain);
    }
    session.trace.particle = NO_PARTICLE;
    Quiet(false);
    PrintRatio("a traced frame (its line and its mark) over an untraced one", ratios, TRACE_GOAL);

    EndBenchSession(&session);
    return 0;
}
