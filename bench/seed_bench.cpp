// Seeding against its floor: the same six allocations and mappings, each store
// filled with memset instead of the generator. Both run side by side, in turns
// whose order alternates, until the ratio is settled against its goal.
#include <stdio.h>
#include <string.h>

#include "bench/bench_clock.h"
#include "particles/particle_buffers.h"
#include "tests/support/real_run.h"

static const int MIN_ROUNDS = 7;
static const int MAX_ROUNDS = 25;
static const double GOAL = 1.10;

// The floor's own six buffers, made and deleted as the particles' are
static GLuint floor_buffers[SET_COUNT][STREAM_COUNT];

static void SeedFloor()
{
    glGenBuffers(STREAM_COUNT, floor_buffers[0]);
    glGenBuffers(STREAM_COUNT, floor_buffers[1]);
    for (int set = 0; set < SET_COUNT; set++) {
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            glBindBuffer(GL_ARRAY_BUFFER, floor_buffers[set][stream]);
            glBufferData(GL_ARRAY_BUFFER, BUFFER_BYTES, NULL, GL_STREAM_DRAW);
            void* store = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
            memset(store, 0x3F, (size_t)SEED_FLOATS * 4);
            glUnmapBuffer(GL_ARRAY_BUFFER);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
}

static double TimeSeeding(bool with_generator)
{
    double start = NowMs();
    if (with_generator)
        SeedParticleBuffers();
    else
        SeedFloor();
    glFinish();
    double ms = NowMs() - start;
    if (with_generator) {
        DeleteParticleBuffers();
    } else {
        glDeleteBuffers(STREAM_COUNT, floor_buffers[0]);
        glDeleteBuffers(STREAM_COUNT, floor_buffers[1]);
    }
    glFinish();
    return ms;
}

int main()
{
    StartRealGl();
    std::vector<double> seed_ms, floor_ms, ratios;
    printf("round  order  SeedParticleBuffers ms  memset floor ms  ratio\n");
    for (int round = 0; round < MAX_ROUNDS; round++) {
        if (round >= MIN_ROUNDS && Settled(ratios, GOAL))
            break;
        // A B, then B A: neither side always runs on a warmer machine
        bool seed_first = round % 2 == 0;
        double first = TimeSeeding(seed_first);
        double second = TimeSeeding(!seed_first);
        seed_ms.push_back(seed_first ? first : second);
        floor_ms.push_back(seed_first ? second : first);
        ratios.push_back(seed_ms.back() / floor_ms.back());
        printf("%5d  %5s  %22.1f  %15.1f  %5.3f\n", round + 1, seed_first ? "A B" : "B A", seed_ms.back(),
               floor_ms.back(), ratios.back());
    }
    printf("medians of %d rounds, ± half the interquartile range:\n", (int)ratios.size());
    PrintFigure("SeedParticleBuffers (six 64 MiB buffers, 25,165,824 values)", seed_ms);
    PrintFigure("the same allocations and mappings filled with memset", floor_ms);
    PrintRatio("seeding over its floor", ratios, GOAL);
    return 0;
}
