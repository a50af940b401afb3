// zuna-live against zuna on real GL, side by side in rounds whose order
// alternates: a frame of zuna-live's loop (the look at the four files, the timer
// queries, the slice of the state and the pictures looked at, the title) over a
// frame of zuna's loop on the same set; and the time from a save to the first
// frame of its build, over the same rebuild by F5 in zuna, the settling wait apart. Run in a scratch copy of
// a set (tools/bench makes one), since it saves into it.
#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/live/live_build.h"
#include "app/live/live_diagnoses.h"
#include "app/live/live_files.h"
#include "app/live/live_frame.h"
#include "app/live/live_keys.h"
#include "app/live/live_passes.h"
#include "app/live/live_session.h"
#include "app/main_window.h"
#include "bench/bench_clock.h"
#include "bench/bench_quiet.h"
#include "bench/bench_session.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

static const int MIN_ROUNDS = 7;
static const int MAX_ROUNDS = 21;
static const int FRAMES = 12;
static const double FRAME_GOAL = 1.02;
static const double REBUILD_GOAL = 1.1;

static int zuna_frame_index = 1;
static LiveSession session;

// zuna's lines stay out of the figures
static void ZunaRebuild()
{
    Quiet(true);
    DeletePrograms();
    LoadPrograms();
    Quiet(false);
}

// zuna's loop, F5 poll included
static double ZunaFrames(GlWindow& gl_window, int frames)
{
    double start = NowMs();
    for (int i = 0; i < frames; i++) {
        if (KeyDownOrPressed(VK_F5))
            ZunaRebuild();
        RenderFrame(zuna_frame_index);
        zuna_frame_index = NextFrameIndex(zuna_frame_index);
        gl_window.Present();
        DrainMessageQueue();
    }
    glFinish();
    return (NowMs() - start) / frames;
}

static double title_due = 0;

// zuna-live's loop: the look at the folder and the files (by content), the frame
// and its judgement, the title, the keys. With
// a save pending, returns once its build's first frame is presented, the build's
// start in *build_started.
static double LiveFrames(GlWindow& gl_window, SetWatch* watch, int frames, double* build_started)
{
    Quiet(true);
    double start = NowMs();
    int done = 0;
    bool built = false;
    while (build_started != NULL ? !built : done < frames) {
        LookAtFolder(session.absolute_dir);
        SetLook look = LookAtSet();
        std::string names;
        if (WatchPoll(watch, look, GlClockSeconds(), &names) == WATCH_SETTLED) {
            *build_started = NowMs();
            BuildKeepingLastGood(&session);
            WatchFrom(watch, look);
            built = true;
        }
        unsigned primitives = 0;
        bool count = SummaryWanted(session);
        FrameFindings found;
        RunLiveFrame(&gl_window, &session, true, NULL, count, &primitives, &found);
        PrintDiagnoses(&session, found);
        SummaryFrameDone(&session, primitives, count, PassTimesText(session.timing));
        JudgeFrameTime(&session, 10.0);
        if (GlClockSeconds() >= title_due) {
            FrameFigures figures = TakeFrameFigures(&session.timing, GlClockSeconds());
            std::string title =
                "zuna-live: bench - frame " + std::to_string(session.frames_run) + " - " + figures.pass_times;
            SetWindowTextA(gl_window.hwnd, title.c_str());
            title_due = GlClockSeconds() + 0.5;
        }
        KeyRequests requests;
        DrainLiveMessages(gl_window.hwnd, &session, &requests);
        done++;
    }
    glFinish();
    double end = NowMs();
    Quiet(false);
    return build_started != NULL ? end : (end - start) / frames;
}

// A save an editor makes: the draw's colour a little different each time
static void SaveFragment(int round)
{
    std::ofstream file("renderfs.fx.new", std::ios::binary);
    file << "#version 330\nout vec4 colour;\nvoid main() { colour = vec4(0.4, 0.7, " << (round % 10) / 10.0
         << ", 1.0); }\n";
    file.close();
    rename("renderfs.fx.new", "renderfs.fx");
}

int main()
{
    session.shown_dir = ".";
    session.absolute_dir = ".";
    GlWindow& gl_window = StartBenchSession(&session);
    SaveFragment(0);
    SetWatch watch;
    WatchFrom(&watch, LookAtSet());
    Quiet(true);
    BuildKeepingLastGood(&session);
    Quiet(false);
    // zuna's programs of its own, from the same files
    ZunaRebuild();
    LiveFrames(gl_window, &watch, 3, NULL);

    std::vector<double> zuna_ms, live_ms, live_over_zuna, save_ms, wait_ms, live_build_ms, f5_ms, build_over_f5;
    printf("round  order  zuna ms  zuna-live ms  save to frame ms  settling ms  build+frame ms  F5+frame ms\n");
    for (int round = 0; round < MAX_ROUNDS; round++) {
        if (round >= MIN_ROUNDS && Settled(live_over_zuna, FRAME_GOAL) && Settled(build_over_f5, REBUILD_GOAL))
            break;
        bool forward = round % 2 == 0;
        double zuna = 0, live = 0;
        if (forward) {
            zuna = ZunaFrames(gl_window, FRAMES);
            live = LiveFrames(gl_window, &watch, FRAMES, NULL);
        } else {
            live = LiveFrames(gl_window, &watch, FRAMES, NULL);
            zuna = ZunaFrames(gl_window, FRAMES);
        }
        zuna_ms.push_back(zuna);
        live_ms.push_back(live);
        live_over_zuna.push_back(live / zuna);

        // A save, and zuna-live's frames until its build's first frame is shown
        double f5 = 0;
        if (!forward) {
            glFinish();
            double start = NowMs();
            ZunaRebuild();
            ZunaFrames(gl_window, 1);
            f5 = NowMs() - start;
        }
        glFinish();
        SaveFragment(round + 1);
        double saved = NowMs(), build_started = 0;
        double shown = LiveFrames(gl_window, &watch, 0, &build_started);
        if (forward) {
            glFinish();
            double start = NowMs();
            ZunaRebuild();
            ZunaFrames(gl_window, 1);
            f5 = NowMs() - start;
        }
        save_ms.push_back(shown - saved);
        wait_ms.push_back(build_started - saved);
        live_build_ms.push_back(shown - build_started);
        f5_ms.push_back(f5);
        build_over_f5.push_back((shown - build_started) / f5);
        printf("%5d  %5s  %7.1f  %12.1f  %16.1f  %11.1f  %14.1f  %11.1f\n", round + 1, forward ? "A B" : "B A", zuna,
               live, save_ms.back(), wait_ms.back(), live_build_ms.back(), f5);
        fflush(stdout);
    }

    printf("medians of %d rounds of %d frames, ± half the interquartile range:\n", (int)zuna_ms.size(), FRAMES);
    PrintFigure("a frame of zuna's loop", zuna_ms);
    PrintFigure("a frame of zuna-live's loop (files looked at, timer queries, state and pictures looked at, title)",
                live_ms);
    PrintRatio("zuna-live's frame over zuna's", live_over_zuna, FRAME_GOAL);
    PrintFigure("a save to the first frame of its build in zuna-live", save_ms);
    PrintFigure("of which the wait for the files to stand still, and to be seen", wait_ms);
    PrintFigure("of which the build and its first frame", live_build_ms);
    PrintFigure("zuna: F5's rebuild and its first frame", f5_ms);
    PrintRatio("zuna-live's build and first frame over zuna's F5 and first frame", build_over_f5, REBUILD_GOAL);

    EndBenchSession(&session);
    return 0;
}
