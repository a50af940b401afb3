// zuna-live going back, on real GL in one run: a step back from frame NEWEST
// (each a jump to the frame before and its draw) over a forward step (an update
// and its draw) taken just before, over the last 50 of each; jumps to frames
// spread over the last WINDOW frames in updates' worth, the worst printed; a
// traced frame over an untraced one; and the resident memory the states took
// beyond what the same frames take with going back off.
//   history_bench [NEWEST [WINDOW]]      (300 and 1000 unless given)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/live/live_build.h"
#include "app/live/live_frame.h"
#include "app/live/live_history.h"
#include "app/live/live_session.h"
#include "bench/bench_clock.h"
#include "bench/bench_quiet.h"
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
    if (newest <= STEPS || window < 1) {
        fprintf(stderr, "usage: history_bench [NEWEST [WINDOW]], NEWEST past %d\n", STEPS);
        return 2;
    }
    SeedRealRun();
    GlWindow& gl_window = StartRealGl();
    LoadCompanionGlEntryPoints();
    session.shown_dir = ".";
    session.absolute_dir = ".";
    StartFrameTiming(&session.timing);
    StartDiagnosisQueries(&session.diagnoses);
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
    HistoryOpen(&session.history, HISTORY_DEFAULT_MIB);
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
    std::vector<double> worths;
    double worst = 0;
    int worst_frame = 0;
    Quiet(true);
    for (int jump = 0; jump < JUMPS; jump++) {
        // Odd steps through the window, the newest frame's neighbours included
        int target = last - 1 - (int)(((long long)jump * 397) % (window < last ? window : last));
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
    Quiet(false);
    printf("jumps to %d frames of the last %d (the newest %d), %d states kept every %d frames:\n", JUMPS, window, last,
           (int)session.history.kept.size(), session.history.interval);
    printf("  %-78s %9.1f ms\n", "an update (median)", update);
    printf("  %-78s %9.1f\n", "a jump in updates' worth (median)", Median(worths));
    printf("  %-78s %9.1f     (goal <= %.0f), to frame %d\n", "the worst jump in updates' worth", worst, JUMP_GOAL,
           worst_frame);
    long rss_after = ResidentKib();
    printf("  %-78s %9ld MiB  (budget %d MiB)\n", "resident memory taken by the states",
           (rss_after - rss_before) / 1024, session.history.budget_mib);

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

    EndTrace(&session.trace);
    HistoryClose(&session.history);
    EndFrameTiming(&session.timing);
    EndDiagnosisQueries(&session.diagnoses);
    DeleteSetPrograms(session.programs);
    EndRealRun();
    return 0;
}
