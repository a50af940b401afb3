/*
 * Checks the generator behind the particles' seed values, then the code that stores those values
 * in six mapped GL buffers. The generator's words, a long run of its outputs and its value table
 * are compared with known or recomputed numbers. The buffer tests run against a recording fake of
 * GL and take a fresh generator as their yardstick, so their verdict rests on the generator being
 * right. One unbroken sequence fills set 0's three streams and then set 1's, which makes the order
 * of filling part of the result.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "particles/particle_buffers.h"
#include "tests/support/fake/fake.h"

namespace {

uint32_t Bits(float value)
{
    // Comparing bits instead of floats makes a difference in the last place fail and tells -0.0
    // from 0.0. memcpy reads the representation without breaking the aliasing rules.
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The value of a step done wholly from its definition, with no table.
float ReferenceValue(uint32_t a)
{
    // Each volatile forces rounding to the declared type, so no extra precision is carried over
    // and no steps are merged. With a high word of 3, q is about 0.0000916, t about -0.999817 and
    // the result about -0.299945, the first value of the sequence.
    volatile float q = (float)(a >> 16) / 32767.0f;
    volatile double t_wide = (double)q * 2.0 - 1.0;
    volatile float t = (float)t_wide;
    volatile double v_wide = (double)t * 0.3;
    return (float)v_wide;
}

TEST(SeedGeneratorTest, WordsAfterTheFirstTwoSteps)
{
    SeedGenerator generator;
    generator.Next();
    EXPECT_EQ(generator.a, 234568u);
    EXPECT_EQ(generator.b, 1124691u);
    EXPECT_EQ(generator.c, 1124690u);
    // The high half of a picks the value: 234568 / 65536 gives 3 and, one step later, 1359258 /
    // 65536 gives 20.
    EXPECT_EQ(generator.a >> 16, 3u);
    generator.Next();
    EXPECT_EQ(generator.a, 1359258u);
    EXPECT_EQ(generator.b, 2483949u);
    EXPECT_EQ(generator.c, 2249381u);
    EXPECT_EQ(generator.a >> 16, 20u);
}

TEST(SeedGeneratorTest, WholeSequenceMatchesItsKnownValues)
{
    // Output number (from 1) and the bits it must have
    const struct {
        const char* what;
        long index;
        uint32_t bits;
    } known[] = {
        {"particle 0 x", 1, 0xBE999266},
        {"particle 0 y", 2, 0xBE996999},
        {"particle 0 z", 3, 0xBE991598},
        {"particle 0 w", 4, 0xBE9868CA},
        {"ninth", 9, 0xBE1371F4},
        {"tenth, first positive", 10, 0x3D806298},
        {"set 0 STREAM_POS first", 1 + 0L * SEED_FLOATS, 0xBE999266},
        {"set 0 STREAM_ACC first", 1 + 1L * SEED_FLOATS, 0x3D5EB820},
        {"set 0 STREAM_STATE first", 1 + 2L * SEED_FLOATS, 0xBE3C6A46},
        {"set 1 STREAM_POS first", 1 + 3L * SEED_FLOATS, 0x3E77F2BE},
        {"set 1 STREAM_ACC first", 1 + 4L * SEED_FLOATS, 0x3E11ED25},
        {"set 1 STREAM_STATE first", 1 + 5L * SEED_FLOATS, 0x3EF01FE0},
        {"set 0 STREAM_POS last", 1L * SEED_FLOATS, 0x3F514109},
        {"set 1 STREAM_STATE last", 6L * SEED_FLOATS, 0x3F460A8C},
    };
    // The range is lopsided because the divisor is 32767 while the high word reaches 65535: 0
    // gives -0.3, 32767 gives 0.3, and 65535 gives about (2.00003 * 2 - 1) * 0.3 = 0.900018.
    const float LOW = -0.300000012f;
    const float HIGH = 0.900018334f;
    ASSERT_EQ(Bits(LOW), 0xBE99999Au);
    ASSERT_EQ(Bits(HIGH), 0x3F66679Au);

    std::map<long, uint32_t> seen;
    // Output 1 is listed twice and shares one entry. The zero put in here equals none of the
    // expected bits, so an output that is not reached fails.
    for (const auto& k : known)
        seen[k.index] = 0;
    bool low_in[6] = {}, high_in[6] = {}, outside = false, first_nine_negative = true;

    SeedGenerator generator;
    for (long i = 1; i <= 6L * SEED_FLOATS; i++) {
        float value = generator.Next();
        if (seen.count(i) != 0)
            seen[i] = Bits(value);
        // Outputs count from 1, so without the subtraction the last output of a buffer would be
        // booked to the next one, and output 6 * SEED_FLOATS would index past the arrays.
        int buffer = (int)((i - 1) / SEED_FLOATS);
        low_in[buffer] |= Bits(value) == Bits(LOW);
        high_in[buffer] |= Bits(value) == Bits(HIGH);
        // The negated form also counts a NaN as outside, since both of its comparisons are false.
        outside |= !(value >= LOW && value <= HIGH);
        if (i <= 9)
            first_nine_negative &= value < 0.0f;
    }
    for (const auto& k : known)
        EXPECT_EQ(seen[k.index], k.bits) << k.what;
    EXPECT_EQ(generator.a, 3842441357u);
    EXPECT_EQ(generator.b, 3142860514u);
    EXPECT_EQ(generator.c, 2172763039u);
    for (int buffer = 0; buffer < 6; buffer++) {
        EXPECT_TRUE(low_in[buffer]) << "buffer " << buffer;
        EXPECT_TRUE(high_in[buffer]) << "buffer " << buffer;
    }
    EXPECT_FALSE(outside);
    EXPECT_TRUE(first_nine_negative);
}

TEST(SeedGeneratorTest, EveryHighWordGivesTheValueOfItsDefinition)
{
    SeedGenerator generator;
    for (uint32_t h = 0; h < 65536; h++)
        ASSERT_EQ(Bits(seed_values[h]), Bits(ReferenceValue(h << 16))) << "h = " << h;
    EXPECT_EQ(Bits(seed_values[32767]), 0x3E99999Au);
    // Wholly in float or wholly in double, some values come out otherwise
    int differ_float = 0, differ_double = 0;
    for (uint32_t h = 0; h < 65536; h++) {
        float all_float = ((float)h / 32767.0f * 2.0f - 1.0f) * 0.3f;
        float all_double = (float)(((double)h / 32767.0 * 2.0 - 1.0) * 0.3);
        differ_float += Bits(all_float) != Bits(seed_values[h]);
        differ_double += Bits(all_double) != Bits(seed_values[h]);
    }
    EXPECT_GT(differ_float, 0);
    EXPECT_GT(differ_double, 0);
}

struct SeedingTest : testing::Test {
    void SetUp() override { FakeResetWithGlContext(); }
};

TEST_F(SeedingTest, CallsInOrderForEachOfTheSixBuffers)
{
    ASSERT_TRUE(SeedParticleBuffers());
    std::vector<std::string> expected = {"glGenBuffers(3) = 1 2 3", "glGenBuffers(3) = 4 5 6"};
    for (int name = 1; name <= 6; name++) {
        expected.push_back("glBindBuffer(0x8892, " + std::to_string(name) + ")");
        expected.push_back("glBufferData(0x8892, 67108864, NULL, 0x88E0)");
        expected.push_back("glMapBuffer(0x8892, 0x88B9)");
        expected.push_back("glUnmapBuffer(0x8892)");
        expected.push_back("glBindBuffer(0x8892, 0)");
    }
    EXPECT_EQ(fake.calls, expected);
    GLuint names[2][3] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(memcmp(particle_buffers, names, sizeof(names)), 0);
    EXPECT_EQ(fake.gl.array_buffer, 0u);
}

TEST_F(SeedingTest, StoresHoldTheSequenceAndNothingPastSixteenMebibytes)
{
    ASSERT_TRUE(SeedParticleBuffers());
    // Declared outside both loops because the sequence runs on from buffer to buffer; a new
    // generator for each would repeat the first values.
    SeedGenerator generator;
    for (int set = 0; set < 2; set++) {
        for (int stream = 0; stream < 3; stream++) {
            const std::vector<unsigned char>& store = fake.stores[particle_buffers[set][stream]];
            ASSERT_EQ(store.size(), (size_t)BUFFER_BYTES);
            const float* values = (const float*)store.data();
            int mismatches = 0;
            for (int i = 0; i < SEED_FLOATS; i++)
                mismatches += Bits(values[i]) != Bits(generator.Next());
            EXPECT_EQ(mismatches, 0) << "set " << set << " stream " << stream;
            size_t touched = 0;
            // The seed takes the first 16777216 of 67108864 bytes, so the other three quarters
            // must still hold the fake's fill byte.
            for (size_t byte = 16777216; byte < (size_t)BUFFER_BYTES; byte++)
                touched += store[byte] != FAKE_STORE_FILL;
            EXPECT_EQ(touched, 0u) << "set " << set << " stream " << stream;
        }
    }
}

TEST_F(SeedingTest, FailedMappingWritesNothingAndNamesTheBuffer)
{
    const struct {
        // Counts glMapBuffer calls from 0, three to a set: 5 means set 5 / 3 = 1 and stream 5 % 3
        // = 2.
        int failed_map;
        const char* line;
    } cases[] = {
        {0, "Cant Map Particle Buffer -> set 0 STREAM_POS\n"},
        {2, "Cant Map Particle Buffer -> set 0 STREAM_STATE\n"},
        {5, "Cant Map Particle Buffer -> set 1 STREAM_STATE\n"},
    };
    for (const auto& c : cases) {
        // Calls are counted per case below, so the record has to start empty on each round.
        FakeResetWithGlContext();
        fake.failed_maps = {c.failed_map};

        testing::internal::CaptureStdout();
        bool seeded = SeedParticleBuffers();
        std::string out = testing::internal::GetCapturedStdout();

        EXPECT_FALSE(seeded);
        EXPECT_EQ(out, c.line);
        // The failed buffer and those after it are neither written nor unmapped
        EXPECT_EQ(FakeCallsStartingWith({"glMapBuffer"}).size(), (size_t)c.failed_map + 1);
        EXPECT_EQ(FakeCallsStartingWith({"glUnmapBuffer"}).size(), (size_t)c.failed_map);
        GLuint failed = particle_buffers[c.failed_map / 3][c.failed_map % 3];
        const std::vector<unsigned char>& store = fake.stores[failed];
        size_t touched = 0;
        for (unsigned char byte : store)
            touched += byte != FAKE_STORE_FILL;
        EXPECT_EQ(touched, 0u);
        EXPECT_EQ(fake.gl.array_buffer, 0u);
    }
}

} // namespace
