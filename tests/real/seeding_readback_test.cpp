/*
 * Seeds the particle buffers on a real context, reads them back and compares them with a second
 * run of the generator.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "particle_buffers.h"
#include "real_gl.h"

namespace {

TEST(SeedingOnRealGlTest, EveryValueOfAllSixBuffersReadsBackAsGenerated)
{
    StartRealGl();
    ASSERT_TRUE(SeedParticleBuffers());

    // One generator runs through all the buffers, so the loops must follow the order of seeding:
    // every stream of set 0, then those of set 1.
    SeedGenerator generator;
    std::vector<float> stored(SEED_FLOATS);
    for (int set = 0; set < SET_COUNT; set++) {
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
            // The store is 64 MiB, of which the first 16 MiB hold the particles
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)SEED_FLOATS * 4, stored.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            long mismatches = 0;
            long first_mismatch = -1;
            for (int i = 0; i < SEED_FLOATS; i++) {
                float expected = generator.Next();
                // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ
                // here.
                if (memcmp(&stored[i], &expected, 4) != 0) {
                    // Only the first index is kept, to show where a buffer starts to differ.
                    if (first_mismatch < 0)
                        first_mismatch = i;
                    mismatches++;
                }
            }
            EXPECT_EQ(mismatches, 0) << "set " << set << " stream " << stream << ", first at " << first_mismatch;
        }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glDeleteBuffers(STREAM_COUNT, particle_buffers[0]);
    glDeleteBuffers(STREAM_COUNT, particle_buffers[1]);
}

} // namespace
