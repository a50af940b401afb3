/*
 * Seeds the particle buffers on a real GL context, then reads each one back and compares it float
 * by float with a freshly generated sequence.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "particles/particle_buffers.h"
#include "tests/support/real_gl.h"

namespace {

TEST(SeedingOnRealGlTest, EveryValueOfAllSixBuffersReadsBackAsGenerated)
{
    StartRealGl();
    ASSERT_TRUE(SeedParticleBuffers());

    // One sequence runs on through all six buffers, so set, stream and float must be visited in
    // seeding order.
    SeedGenerator generator;
    for (int set = 0; set < SET_COUNT; set++) {
        for (int stream = 0; stream < STREAM_COUNT; stream++) {
            // The store is 64 MiB, of which the first 16 MiB hold the particles
            std::vector<float> stored = ReadBuffer(particle_buffers[set][stream], SEED_FLOATS);
            long mismatches = 0;
            long first_mismatch = -1;
            for (int i = 0; i < SEED_FLOATS; i++) {
                float expected = generator.Next();
                // Comparing bytes tells 0.0 from -0.0, which == would not.
                if (memcmp(&stored[i], &expected, 4) != 0) {
                    if (first_mismatch < 0)
                        first_mismatch = i;
                    mismatches++;
                }
            }
            // One message per buffer, however many floats differ; index 10 is particle 2,
            // component 2.
            EXPECT_EQ(mismatches, 0) << "set " << set << " stream " << stream << ", first at " << first_mismatch;
        }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EndRealRun();
}

} // namespace
