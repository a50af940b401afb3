// The two sets of particle buffers and their bit-exact seeding.
#pragma once

#include <stdint.h>

#include "gl/gl_entry_points.h"

const int PARTICLE_COUNT = 0x100000;
const int STREAM_POS = 0;
const int STREAM_ACC = 1;
const int STREAM_STATE = 2;
const int STREAM_COUNT = 3;
const int SET_COUNT = 2;
const GLsizeiptr BUFFER_BYTES = 0x4000000;
const int SEED_FLOATS = PARTICLE_COUNT * 4;

// [set][stream]
extern GLuint particle_buffers[SET_COUNT][STREAM_COUNT];

// Every step value, by high word; filled on first use.
extern float seed_values[65536];

struct SeedGenerator {
    uint32_t a = 1;
    uint32_t b = 890123;
    uint32_t c = 234567;

    SeedGenerator();

    float Next()
    {
        a += c;
        c += b;
        b += a;
        return seed_values[a >> 16];
    }
};

// Creates and seeds the six buffers. False, with a line naming the buffer, when
// one of them cannot be mapped for writing.
bool SeedParticleBuffers();
// Deletes the six buffers, set 0 first.
void DeleteParticleBuffers();
