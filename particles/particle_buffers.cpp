#include "particles/particle_buffers.h"

#include <stdio.h>

#include "particles/particle_store.h"

GLuint particle_buffers[SET_COUNT][STREAM_COUNT];
float seed_values[65536];

static const char* const STREAM_NAMES[STREAM_COUNT] = {"STREAM_POS", "STREAM_ACC", "STREAM_STATE"};

// The value of a step whose high word is h: h / 32767 in float, then two steps
// in double, each rounded back to float. The mixed precision fixes the last bits.
static float SeedValue(uint32_t h)
{
    float q = (float)h / 32767.0f;
    float t = (float)((double)q * 2.0 - 1.0);
    return (float)((double)t * 0.3);
}

SeedGenerator::SeedGenerator()
{
    // 65,536 values stand for all 25,165,824 steps; h = 65,535 is never 0
    if (seed_values[65535] == 0.0f) {
        for (uint32_t h = 0; h < 65536; h++)
            seed_values[h] = SeedValue(h);
    }
}

bool SeedParticleBuffers(std::string* failure)
{
    glGenBuffers(STREAM_COUNT, particle_buffers[0]);
    glGenBuffers(STREAM_COUNT, particle_buffers[1]);

    SeedGenerator generator;
    for (int set = 0; set < SET_COUNT; set++) {
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
            glBufferData(GL_ARRAY_BUFFER, BUFFER_BYTES, NULL, GL_STREAM_DRAW);
            float* store = (float*)glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
            if (store == NULL) {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                char line[64];
                snprintf(line, sizeof(line), "Cant Map Particle Buffer -> set %d %s", set, STREAM_NAMES[stream]);
                if (failure != nullptr) {
                    *failure = line;
                } else {
                    printf("%s\n", line);
                    fflush(stdout);
                }
                return false;
            }
            // Straight into the mapped store, in ascending order
            for (int i = 0; i < SEED_FLOATS; i++)
                store[i] = generator.Next();
            glUnmapBuffer(GL_ARRAY_BUFFER);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    return true;
}

void DeleteParticleBuffers()
{
    glDeleteBuffers(STREAM_COUNT, particle_buffers[0]);
    glDeleteBuffers(STREAM_COUNT, particle_buffers[1]);
}

FrameSets SetsOfFrame(int frame_index)
{
    return {(frame_index - 1) % 2, frame_index % 2};
}
