// Frames on real GL, measured side by side in turns: the whole frame loop, the
// GL work of a frame alone, the shipped shader set against a minimal one, and
// one rebuild. Run in data/ (tools/bench does).
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "bench/bench_clock.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/real/real_run.h"

static const int ROUNDS = 7;
static const int FRAMES = 12;

// Identity update, one point out of the geometry stage, one colour.
static const char* const MINIMAL_SET[][2] = {
    {"tfvs.fx",
     "#version 330\n"
     "layout(location = 0) in vec4 pos;\nlayout(location = 1) in vec4 acc;\nlayout(location = 2) in vec4 state;\n"
     "out vec4 nextpos;\nout vec4 nextacc;\nout vec4 nextstate;\n"
     "void main() { nextpos = pos; nextacc = acc; nextstate = state; }\n"},
    {"rendervs.fx", "#version 330\nlayout(location = 0) in vec4 pos;\n"
                    "void main() { gl_Position = vec4(pos.xy * 1.6 - 0.5, 0.0, 1.0); }\n"},
    {"rendergs.fx", "#version 330\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                    "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n"},
    {"renderfs.fx", "#version 330\nout vec4 colour;\nvoid main() { colour = vec4(0.4, 0.7, 1.0, 1.0); }\n"},
};

static int frame_index = 1;

static void Rebuild()
{
    // The build lines go to standard output; keep them out of the figures
    fflush(stdout);
    FILE* saved = stdout;
    stdout = fopen("/dev/null", "w");
    DeletePrograms();
    LoadPrograms();
    fclose(stdout);
    stdout = saved;
}

static double present_ms_total = 0;

// What one pass of the frame loop does.
static double LoopFrames(GlWindow* gl_window, int frames)
{
    double start = NowMs();
    for (int i = 0; i < frames; i++) {
        if ((GetAsyncKeyState(VK_F5) & 0x8001) != 0)
            Rebuild();
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        double present_start = NowMs();
        gl_window->Present();
        present_ms_total += NowMs() - present_start;
        DrainMessageQueue();
    }
    glFinish();
    return (NowMs() - start) / frames;
}

static double RenderFrames(int frames)
{
    double start = NowMs();
    for (int i = 0; i < frames; i++) {
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
    }
    glFinish();
    return (NowMs() - start) / frames;
}

int main()
{
    SeedRealRun();
    GlWindow& gl_window = StartRealGl();

    std::filesystem::path data = std::filesystem::current_path();
    std::filesystem::path minimal = std::filesystem::temp_directory_path() / "zuna_minimal_set";
    std::filesystem::create_directories(minimal);
    for (const auto& file : MINIMAL_SET)
        std::ofstream(minimal / file[0], std::ios::binary) << file[1];

    Rebuild();
    LoopFrames(&gl_window, 3);

    double loop_ms[ROUNDS], present_ms[ROUNDS], render_ms[ROUNDS], minimal_ms[ROUNDS], rebuild_ms[ROUNDS];
    double overhead[ROUNDS], shipped_over_minimal[ROUNDS];
    printf("round  loop ms/frame  of it Present  RenderFrame ms  minimal set ms  rebuild ms  loop/render  "
           "shipped/minimal\n");
    for (int round = 0; round < ROUNDS; round++) {
        present_ms_total = 0;
        loop_ms[round] = LoopFrames(&gl_window, FRAMES);
        present_ms[round] = present_ms_total / FRAMES;
        render_ms[round] = RenderFrames(FRAMES);

        std::filesystem::current_path(minimal);
        Rebuild();
        RenderFrames(1);
        minimal_ms[round] = RenderFrames(FRAMES);
        std::filesystem::current_path(data);

        glFinish();
        double start = NowMs();
        Rebuild();
        glFinish();
        rebuild_ms[round] = NowMs() - start;
        RenderFrames(1);

        overhead[round] = loop_ms[round] / render_ms[round];
        shipped_over_minimal[round] = render_ms[round] / minimal_ms[round];
        printf("%5d  %13.1f  %13.1f  %14.1f  %14.1f  %10.1f  %11.3f  %15.3f\n", round + 1, loop_ms[round],
               present_ms[round], render_ms[round], minimal_ms[round], rebuild_ms[round], overhead[round],
               shipped_over_minimal[round]);
    }
    printf("median %12.1f  %13.1f  %14.1f  %14.1f  %10.1f  %11.3f  %15.3f\n", Median(loop_ms, ROUNDS),
           Median(present_ms, ROUNDS), Median(render_ms, ROUNDS), Median(minimal_ms, ROUNDS),
           Median(rebuild_ms, ROUNDS), Median(overhead, ROUNDS), Median(shipped_over_minimal, ROUNDS));
    std::filesystem::remove_all(minimal);
    return 0;
}
