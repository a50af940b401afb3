// The two sets of particle buffers and their bit-exact seeding.
#pragma once

#include <stdint.h>

#include <string>

#include "gl/gl_entry_points.h"
#include "shaders/shader_set.h"

const int PARTICLE_COUNT = 0x100000;
const int STREAM_POS = 0;
const int STREAM_ACC = 1;
const int STREAM_STATE = 2;
// A stream for each output the update captures
const int STREAM_COUNT = CAPTURE_COUNT;
const int SET_COUNT = 2;
const GLsizeiptr BUFFER_BYTES = 0x4000000;
const int SEED_FLOATS = PARTICLE_COUNT * 4;

// The sets a frame reads and writes: frame_index mod 2 is written, the other read,
// so each frame writes the set the previous frame read
struct FrameSets {
    int source;
    int destination;
};
FrameSets SetsOfFrame(int frame_index);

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
// one of them cannot be mapped for writing: printed, or put in *failure if given.
bool SeedParticleBuffers(std::string* failure = nullptr);
// Deletes the six buffers, set 0 first.
void DeleteParticleBuffers();
