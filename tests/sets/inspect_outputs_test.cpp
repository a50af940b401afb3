// The instrumented copy of a set's update against the real update, bit for bit:
// for each set given, at frames 1, 100 and 300, eight particles' outputs as the
// copy's run gives them held against what the real update wrote. Any difference
// is named, component by component, and must be said on the inspect's own line;
// a set that cannot be inspected fails.
//   inspect_outputs_test SET_DIR...
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gl/companion_gl.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"
#include "sets/particle_inspect.h"
#include "shaders/program_builder.h"
#include "tests/support/real_run.h"

static const int FRAMES[] = {1, 100, 300};
static const int PARTICLES[] = {0, 1, 777, 1207, 65535, 524288, 777777, PARTICLE_COUNT - 1};
// NOTE: the copy records intermediate values, which can change how the driver
// compiles the expressions around them, so an output may differ from the real
// run's in its last bits. Each difference is named here, and the inspect must say
// it on the output's line; an inspect that hides one, or cannot be made, fails.

// Floats' distance in units in the last place: how many floats lie between them
static long long UlpsApart(uint32_t a, uint32_t b)
{
    auto ordered = [](uint32_t bits) -> long long {
        return (bits & 0x80000000u) != 0 ? -(long long)(bits & 0x7fffffffu) : (long long)bits;
    };
    long long apart = ordered(a) - ordered(b);
    return apart < 0 ? -apart : apart;
}

// The set in the working directory, every difference printed: false when an
// inspect cannot be made, misses an output or does not say a difference
static bool HoldsBitForBit(const std::string& name)
{
    SeedRealRun();
    SetTexts texts = ReadSetTexts();
    SetPrograms programs = BuildPrograms(texts, false);
    InspectCopy copy;
    InstrumentCopy(&copy, name + "/tfvs.fx", texts.Text(FILE_UPDATE_VERTEX));
    bool held = true;
    int compared = 0, exact = 0;
    long long most_apart = 0;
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
                DeleteInspectCopy(&copy);
                DeleteSetPrograms(programs);
                EndRealRun();
                return false;
            }
            compared++;
            bool all_equal = true;
            for (int stream = 0; stream < STREAM_COUNT; stream++) {
                if (!inspect.output_recorded[stream]) {
                    printf("FAIL %s: particle %d at frame %d: the copy's run recorded no %s\n", name.c_str(), particle,
                           wanted, CAPTURE_NAMES[stream]);
                    held = false;
                    continue;
                }
                bool differs = false;
                for (int c = 0; c < PARTICLE_WORDS; c++) {
                    uint32_t real = after[stream][c], copied = inspect.outputs[stream][c];
                    if (real == copied)
                        continue;
                    differs = true;
                    long long apart = UlpsApart(real, copied);
                    most_apart = apart > most_apart ? apart : most_apart;
                    printf("DIFF %s: particle %d at frame %d: %s.%c is %08x in the copy's run, %08x in the real run's: "
                           "%lld units in the last place apart\n",
                           name.c_str(), particle, wanted, CAPTURE_NAMES[stream], "xyzw"[c], copied, real, apart);
                }
                // The inspect's own line says so, and only then
                bool said = false;
                for (const std::string& line : inspect.lines)
                    if (line.find(std::string(": ") + CAPTURE_NAMES[stream] + " -> ") != std::string::npos)
                        said = line.find("it differs from the real run here") != std::string::npos;
                all_equal = all_equal && !differs;
                if (said != differs) {
                    printf("FAIL %s: particle %d at frame %d: the inspect's %s line %s\n", name.c_str(), particle,
                           wanted, CAPTURE_NAMES[stream],
                           differs ? "does not say it differs from the real run" : "says it differs, and it does not");
                    held = false;
                }
            }
            exact += all_equal;
            if (inspect.outputs_equal != all_equal) {
                printf("FAIL %s: particle %d at frame %d: the inspect says its outputs are%s the real run's\n",
                       name.c_str(), particle, wanted, inspect.outputs_equal ? "" : " not");
                held = false;
            }
        }
    }
    printf("%s %s: %d inspects, %d with outputs bit for bit the real run's%s", held ? "ok  " : "FAIL", name.c_str(),
           compared, exact, exact == compared ? "\n" : "");
    if (exact < compared)
        printf(", the others at most %lld units in the last place apart, each named above and said on its line\n",
               most_apart);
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
    // Each named from where the test started, before it moves into the first
    std::vector<std::filesystem::path> dirs;
    for (int i = 1; i < argc; i++)
        dirs.push_back(std::filesystem::absolute(argv[i]));
    for (const std::filesystem::path& dir : dirs) {
        std::filesystem::current_path(dir);
        failed += !HoldsBitForBit(dir.filename().string());
    }
    printf("%d of %d sets: every inspect made, every output held against the real run and any difference said\n",
           argc - 1 - failed, argc - 1);
    return failed == 0 ? 0 : 1;
}
