// The instrumented copy of a set's update against the real update, bit for bit:
// for each set given, at frames 1, 100 and 300, eight particles' outputs as the
// copy's run gives them held against what the real update wrote. Any difference
// is named, output by output; a set that cannot be inspected fails.
//   inspect_outputs_test SET_DIR...
#include <stdio.h>

#include <filesystem>
#include <string>

#include "gl/companion_gl.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"
#include "sets/particle_inspect.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

static const int FRAMES[] = {1, 100, 300};
static const int PARTICLES[] = {0, 1, 777, 1207, 65535, 524288, 777777, PARTICLE_COUNT - 1};

// The set in the working directory: false, with the differences printed, when one of its inspects differs
static bool HoldsBitForBit(const std::string& name)
{
    SeedRealRun();
    SetTexts texts = ReadSetTexts();
    SetPrograms programs = BuildPrograms(texts, false);
    InspectCopy copy;
    InstrumentCopy(&copy, name + "/tfvs.fx", texts.Text(FILE_UPDATE_VERTEX));
    bool held = true;
    int compared = 0;
    int frame = 1;
    for (int wanted : FRAMES) {
        for (; frame <= wanted; frame++)
            RunSimulationPass(programs.update, SetsOfFrame(frame));
        FrameSets sets = SetsOfFrame(wanted);
        for (int particle : PARTICLES) {
            uint32_t before[STREAM_COUNT][PARTICLE_WORDS], after[STREAM_COUNT][PARTICLE_WORDS];
            ReadParticle(sets.source, particle, before);
            ReadParticle(sets.destination, particle, after);
            ParticleInspect inspect = InspectParticle(&copy, programs.update, before, after, particle, wanted);
            if (!inspect.why_not.empty()) {
                printf("FAIL %s: cannot be inspected: %s\n", name.c_str(), inspect.why_not.c_str());
                held = false;
                break;
            }
            compared++;
            if (inspect.outputs_equal)
                continue;
            held = false;
            printf("FAIL %s: particle %d at frame %d: the copy's outputs are not the real run's:\n", name.c_str(),
                   particle, wanted);
            for (const std::string& line : inspect.lines)
                if (line.find("differs") != std::string::npos || line.find("no value") != std::string::npos ||
                    line.find("not shown") != std::string::npos)
                    printf("  %s\n", line.c_str());
        }
        if (!held && compared == 0)
            break;
    }
    if (held)
        printf("ok   %s: %d inspects, outputs bit for bit the real run's\n", name.c_str(), compared);
    DeleteInspectCopy(&copy);
    DeleteSetPrograms(programs);
    EndRealRun();
    return held;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: inspect_outputs_test SET_DIR...\n");
        return 2;
    }
    StartRealGl();
    const char* missing = LoadCompanionGlEntryPoints();
    if (missing != NULL) {
        printf("FAIL: the GL offers no %s\n", missing);
        return 1;
    }
    int failed = 0;
    for (int i = 1; i < argc; i++) {
        std::filesystem::path dir = std::filesystem::absolute(argv[i]);
        std::filesystem::current_path(dir);
        failed += !HoldsBitForBit(dir.filename().string());
    }
    printf("%d of %d sets bit for bit\n", argc - 1 - failed, argc - 1);
    return failed == 0 ? 0 : 1;
}
