// One particle's inspect beside the update it replays, on real GL: the update of
// frame 100 of the set in the working directory run again, and the inspect of one
// particle in it (its state read, the instrumented copy run and read back, its
// records decoded), side by side in rounds whose order alternates. The copy's
// build, once a build, is measured apart. Run in data/ (tools/bench does).
#include <stdio.h>

#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "gl/companion_gl.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"
#include "sets/particle_inspect.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

static const int FRAME = 100;
static const int PARTICLE = 1207;
static const int MIN_ROUNDS = 9;
static const int MAX_ROUNDS = 31;
static const double GOAL = 3.0;

static double UpdateMs(GLuint program)
{
    double start = NowMs();
    // The run waits for its captures to be written, so the time is the update's whole
    RunSimulationPass(program, SetsOfFrame(FRAME));
    return NowMs() - start;
}

static double InspectMs(InspectCopy* copy, GLuint program, ParticleInspect* inspect)
{
    double start = NowMs();
    FrameSets sets = SetsOfFrame(FRAME);
    uint32_t before[STREAM_COUNT][PARTICLE_WORDS], after[STREAM_COUNT][PARTICLE_WORDS];
    ReadParticle(sets.source, PARTICLE, before);
    ReadParticle(sets.destination, PARTICLE, after);
    *inspect = InspectParticle(copy, program, before, after, PARTICLE, FRAME);
    return NowMs() - start;
}

int main()
{
    StartRealGl();
    const char* missing = LoadCompanionGlEntryPoints();
    if (missing != NULL) {
        fprintf(stderr, "inspect_bench: the GL offers no %s\n", missing);
        return 1;
    }
    SeedRealRun();
    SetTexts texts = ReadSetTexts();
    SetPrograms programs = BuildPrograms(texts, false);
    for (int frame = 1; frame <= FRAME; frame++)
        RunSimulationPass(programs.update, SetsOfFrame(frame));

    InspectCopy copy;
    double start = NowMs();
    InstrumentCopy(&copy, "tfvs.fx", texts.Text(FILE_UPDATE_VERTEX));
    double instrument_ms = NowMs() - start;
    start = NowMs();
    bool built = BuildInspectCopy(&copy, programs.update);
    double build_ms = NowMs() - start;
    if (!built) {
        printf("  tfvs.fx cannot be inspected: %s\n", copy.why_not.c_str());
        return 1;
    }
    // The driver finishes compiling at the first run: once a build, as the copy's build is
    ParticleInspect inspect;
    double first_ms = InspectMs(&copy, programs.update, &inspect);
    UpdateMs(programs.update);

    std::vector<double> updates, inspects, ratios;
    for (int round = 0; round < MAX_ROUNDS; round++) {
        double update_ms = 0, inspect_ms = 0;
        if (round % 2 == 0) {
            update_ms = UpdateMs(programs.update);
            inspect_ms = InspectMs(&copy, programs.update, &inspect);
        } else {
            inspect_ms = InspectMs(&copy, programs.update, &inspect);
            update_ms = UpdateMs(programs.update);
        }
        updates.push_back(update_ms);
        inspects.push_back(inspect_ms);
        ratios.push_back(inspect_ms / update_ms);
        if (round + 1 >= MIN_ROUNDS && Settled(ratios, GOAL))
            break;
    }
    printf("  particle %d in the update of frame %d: %d records, outputs %s the real run's\n", PARTICLE, FRAME,
           inspect.records_made, inspect.outputs_equal ? "bit for bit" : "NOT");
    PrintFigure("one update of all particles (the frame replayed)", updates);
    PrintFigure("one inspect: the particle read, the copy run and read back, decoded", inspects);
    PrintRatio("an inspect over the update it replays", ratios, GOAL);
    printf("  %-78s %9.1f ms\n", "once a build: the stage instrumented (glslang)", instrument_ms);
    printf("  %-78s %9.1f ms\n", "once a build: the copy compiled and linked", build_ms);
    printf("  %-78s %9.1f ms\n", "once a build: the copy's first run, where the driver finishes it", first_ms);
    double with_build = (instrument_ms + build_ms + first_ms) / Median(updates);
    printf("  %-78s %9.3f\n", "a first inspect of a build, all of that included, over the update", with_build);
    if (Median(ratios) > GOAL)
        printf("  over the goal: an inspect costs %.2f updates' time, more than %.0f\n", Median(ratios), GOAL);
    DeleteInspectCopy(&copy);
    DeleteSetPrograms(programs);
    EndRealRun();
    return 0;
}
