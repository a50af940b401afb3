// Frames on real GL, measured side by side in rounds whose order alternates:
// the whole frame loop against RenderFrame alone; where a loop frame's time
// goes (issuing, waiting for the draw pass to be rasterized, the swap alone);
// every shader set against a minimal one, with and without a geometry stage;
// one rebuild. Run in data/ (tools/bench does); gallery sets are found in
// ../examples.
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_clock.h"
#include "bench/bench_quiet.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

static const int MIN_ROUNDS = 7;
static const int MAX_ROUNDS = 21;
static const int FRAMES = 12;
static const double LOOP_GOAL = 1.02;
static const double SET_GOAL = 1.5;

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

struct ShaderSet {
    std::string name;
    std::filesystem::path directory;
    std::vector<double> ms;
    std::vector<double> over_minimal;
};

static int frame_index = 1;

static void Rebuild()
{
    // The build lines go to standard output; keep them out of the figures
    Quiet(true);
    DeletePrograms();
    LoadPrograms();
    Quiet(false);
}

// What the frame loop does for each frame, F5 poll included.
static double LoopFrames(GlWindow& gl_window, int frames)
{
    double start = NowMs();
    for (int i = 0; i < frames; i++) {
        if (KeyDownOrPressed(VK_F5))
            Rebuild();
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        gl_window.Present();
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

// A loop frame taken apart: RenderFrame returns once the draw is issued, glFinish
// waits for its rasterization, and Present after that is the swap alone.
static void SplitFrames(GlWindow& gl_window, int frames, double* issue_ms, double* draw_wait_ms, double* swap_ms)
{
    *issue_ms = *draw_wait_ms = *swap_ms = 0;
    for (int i = 0; i < frames; i++) {
        double start = NowMs();
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        double issued = NowMs();
        glFinish();
        double drawn = NowMs();
        gl_window.Present();
        glFinish();
        double swapped = NowMs();
        DrainMessageQueue();
        *issue_ms += (issued - start) / frames;
        *draw_wait_ms += (drawn - issued) / frames;
        *swap_ms += (swapped - drawn) / frames;
    }
}

// Each set runs from the seed, so every round measures the same frames.
static double SetFrames(const ShaderSet& set)
{
    DeleteParticleBuffers();
    SeedParticleBuffers();
    frame_index = 1;
    std::filesystem::current_path(set.directory);
    Rebuild();
    // Mesa compiles the programs for llvmpipe at their first draw
    RenderFrames(1);
    return RenderFrames(FRAMES);
}

static std::filesystem::path WriteSet(const char* name, bool with_geometry)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(directory);
    for (const auto& file : MINIMAL_SET) {
        bool empty = !with_geometry && std::string(file[0]) == "rendergs.fx";
        std::ofstream(directory / file[0], std::ios::binary) << (empty ? "" : file[1]);
    }
    return directory;
}

int main()
{
    SeedRealRun();
    GlWindow& gl_window = StartRealGl();

    std::filesystem::path data = std::filesystem::current_path();
    std::vector<ShaderSet> sets = {
        {"minimal set (identity update, one point, one colour)", WriteSet("zuna_minimal_set", true), {}, {}},
        {"minimal set with no geometry stage (empty rendergs.fx)", WriteSet("zuna_minimal_set_no_gs", false), {}, {}},
        {"shipped set (data/)", data, {}, {}},
    };
    std::vector<std::filesystem::path> gallery;
    if (std::filesystem::is_directory(data / ".." / "examples")) {
        for (const auto& entry : std::filesystem::directory_iterator(data / ".." / "examples"))
            if (std::filesystem::exists(entry.path() / "tfvs.fx"))
                gallery.push_back(entry.path());
    }
    std::sort(gallery.begin(), gallery.end());
    for (const std::filesystem::path& directory : gallery)
        sets.push_back({"examples/" + directory.filename().string(), directory, {}, {}});

    std::vector<double> loop_ms, render_ms, loop_over_render, issue_ms, draw_wait_ms, swap_ms, rebuild_ms;
    std::filesystem::current_path(data);
    Rebuild();
    LoopFrames(gl_window, 3);

    printf("round  order  loop ms  RenderFrame ms  issue ms  draw wait ms  swap ms  rebuild ms");
    for (const ShaderSet& set : sets)
        printf("  %s ms", set.directory.filename().string().c_str());
    printf("\n");
    for (int round = 0; round < MAX_ROUNDS; round++) {
        bool settled = Settled(loop_over_render, LOOP_GOAL);
        for (size_t i = 1; i < sets.size(); i++)
            settled = settled && Settled(sets[i].over_minimal, SET_GOAL);
        if (round >= MIN_ROUNDS && settled)
            break;
        // A B, then B A: neither side always runs on a warmer machine
        bool forward = round % 2 == 0;

        std::filesystem::current_path(data);
        Rebuild();
        RenderFrames(1);
        double loop = 0, render = 0;
        if (forward) {
            loop = LoopFrames(gl_window, FRAMES);
            render = RenderFrames(FRAMES);
        } else {
            render = RenderFrames(FRAMES);
            loop = LoopFrames(gl_window, FRAMES);
        }
        loop_ms.push_back(loop);
        render_ms.push_back(render);
        loop_over_render.push_back(loop / render);

        double issue, draw_wait, swap;
        SplitFrames(gl_window, FRAMES, &issue, &draw_wait, &swap);
        issue_ms.push_back(issue);
        draw_wait_ms.push_back(draw_wait);
        swap_ms.push_back(swap);

        glFinish();
        double start = NowMs();
        Rebuild();
        glFinish();
        rebuild_ms.push_back(NowMs() - start);

        std::vector<double> round_ms(sets.size());
        for (size_t k = 0; k < sets.size(); k++) {
            size_t i = forward ? k : sets.size() - 1 - k;
            round_ms[i] = SetFrames(sets[i]);
        }
        for (size_t i = 0; i < sets.size(); i++) {
            sets[i].ms.push_back(round_ms[i]);
            sets[i].over_minimal.push_back(round_ms[i] / round_ms[0]);
        }

        printf("%5d  %5s  %7.1f  %14.1f  %8.1f  %12.1f  %7.1f  %10.2f", round + 1, forward ? "A B" : "B A", loop,
               render, issue, draw_wait, swap, rebuild_ms.back());
        for (const ShaderSet& set : sets)
            printf("  %.1f", set.ms.back());
        printf("\n");
        fflush(stdout);
    }

    printf("medians of %d rounds of %d frames, ± half the interquartile range:\n", (int)loop_ms.size(), FRAMES);
    PrintFigure("one frame of the whole loop, shipped set", loop_ms);
    PrintFigure("RenderFrame alone", render_ms);
    PrintRatio("loop over RenderFrame alone (F5 poll, present, drain)", loop_over_render, LOOP_GOAL);
    PrintFigure("a loop frame: issuing RenderFrame", issue_ms);
    PrintFigure("a loop frame: waiting for the draw pass to be rasterized", draw_wait_ms);
    PrintFigure("a loop frame: the swap alone (Present after glFinish)", swap_ms);
    PrintFigure("one rebuild (DeletePrograms + LoadPrograms)", rebuild_ms);
    for (size_t i = 0; i < sets.size(); i++) {
        std::string what = "frame from the seed: " + sets[i].name;
        PrintFigure(what.c_str(), sets[i].ms);
    }
    for (size_t i = 1; i < sets.size(); i++) {
        std::string what = sets[i].name + " over the minimal set";
        PrintRatio(what.c_str(), sets[i].over_minimal, i == 1 ? 0 : SET_GOAL);
    }

    std::filesystem::current_path(data);
    EndRealRun();
    for (size_t i = 0; i < 2; i++)
        std::filesystem::remove_all(sets[i].directory);
    return 0;
}
