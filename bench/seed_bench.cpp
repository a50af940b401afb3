// Seeding against its floor: the same six allocations and mappings, each store
// filled with memset instead of the generator. Both run side by side, in turns.
#include <stdio.h>
#include <string.h>

#include "bench/bench_clock.h"
#include "particles/particle_buffers.h"
#include "tests/real/real_run.h"

static void DeleteAndFinish()
{
    DeleteParticleBuffers();
    glFinish();
}

static void SeedFloor()
{
    glGenBuffers(STREAM_COUNT, particle_buffers[0]);
    glGenBuffers(STREAM_COUNT, particle_buffers[1]);
    for (int set = 0; set < SET_COUNT; set++) {
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
            glBufferData(GL_ARRAY_BUFFER, BUFFER_BYTES, NULL, GL_STREAM_DRAW);
            void* store = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
            memset(store, 0x3F, (size_t)SEED_FLOATS * 4);
            glUnmapBuffer(GL_ARRAY_BUFFER);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
}

int main()
{
    StartRealGl();
    const int ROUNDS = 7;
    double seed_ms[ROUNDS], floor_ms[ROUNDS], ratios[ROUNDS];
    printf("round  SeedParticleBuffers ms  memset floor ms  ratio\n");
    for (int round = 0; round < ROUNDS; round++) {
        double start = NowMs();
        SeedParticleBuffers();
        glFinish();
        seed_ms[round] = NowMs() - start;
        DeleteAndFinish();

        start = NowMs();
        SeedFloor();
        glFinish();
        floor_ms[round] = NowMs() - start;
        DeleteAndFinish();

        ratios[round] = seed_ms[round] / floor_ms[round];
        printf("%5d  %22.1f  %15.1f  %5.3f\n", round + 1, seed_ms[round], floor_ms[round], ratios[round]);
    }
    printf("median %21.1f  %15.1f  %5.3f\n", Median(seed_ms, ROUNDS), Median(floor_ms, ROUNDS), Median(ratios, ROUNDS));
    return 0;
}
