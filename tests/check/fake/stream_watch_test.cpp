// The streams' read-backs over a table of words: a read in slices, as zuna-live
// makes it a frame at a time, gives the figures a whole read gives zuna-check.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "sets/stream_watch.h"

namespace {

// Copies the bytes, since reading a float through a uint32_t pointer would break C++'s aliasing
// rules. 1.0f gives 0x3F800000.
uint32_t Bits(float number)
{
    uint32_t bits;
    memcpy(&bits, &number, sizeof(bits));
    return bits;
}

// Every particle's words for a stream: spread values, a few not finite
std::vector<uint32_t> Words(int stream)
{
    std::vector<uint32_t> words((size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE);
    // The remainder runs from 0 to 20000, so the values go from -100.00 to 100.00 in steps of
    // 0.01. Word 0 of stream 0 has remainder 0 and is -100. Nothing is random, so the figures are
    // the same on every run.
    for (size_t at = 0; at < words.size(); at++)
        words[at] = Bits((float)((at * 2654435761u + stream) % 20001) / 100.0f - 100.0f);
    // A NaN in one particle, then both infinities in another: three bad words in two particles,
    // which lets the tests tell a count of particles from a count of words.
    words[(size_t)300000 * 4 + 2] = 0x7FC00000u;
    words[(size_t)700001 * 4 + 0] = 0x7F800000u;
    words[(size_t)700001 * 4 + 3] = 0xFF800000u;
    words[(size_t)900000 * 4 + 1] = Bits(-5000.0f);
    return words;
}

// Compares exactly, so the mean's sum must carry over from slice to slice; averaging the slices'
// own means could differ in the last bits. A NaN never equals itself, so this also fails if the
// bad words get into a mean.
void ExpectSameFigures(const StreamFigures& whole, const StreamFigures& sliced)
{
    EXPECT_EQ(sliced.largest, whole.largest);
    EXPECT_EQ(sliced.largest_particle, whole.largest_particle);
    EXPECT_EQ(sliced.largest_component, whole.largest_component);
    for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
        EXPECT_EQ(sliced.least[component], whole.least[component]);
        EXPECT_EQ(sliced.most[component], whole.most[component]);
        EXPECT_EQ(sliced.mean[component], whole.mean[component]);
        EXPECT_EQ(sliced.non_finite[component], whole.non_finite[component]);
    }
}

TEST(StreamWatch, ASliceAtATimeGivesTheFiguresOfAWholeRead)
{
    std::vector<uint32_t> words = Words(0);
    StreamWatch whole, sliced;
    StartStreamWatch(&whole);
    StartStreamWatch(&sliced);
    StreamRead read;
    StartStreamRead(&read, 10);
    ReadParticles(&read, STREAM_POS, words.data(), 0, PARTICLE_COUNT, 0, true, &whole);
    EndStreamRead(&read, STREAM_POS, &whole);
    StartStreamRead(&read, 10);
    for (int slice = 0; slice < READ_BACK_EVERY; slice++) {
        // Each slice ends where the next begins, so no particle is skipped or read twice when the
        // division leaves a remainder: 10 particles in 3 slices start at 0, 3 and 6 and count 3, 3
        // and 4. The product is made in long long to keep it from overflowing an int.
        int first = (int)((long long)PARTICLE_COUNT * slice / READ_BACK_EVERY);
        int count = (int)((long long)PARTICLE_COUNT * (slice + 1) / READ_BACK_EVERY) - first;
        ReadParticles(&read, STREAM_POS, words.data() + (size_t)first * FLOATS_A_PARTICLE, first, count, slice, true,
                      &sliced);
    }
    EndStreamRead(&read, STREAM_POS, &sliced);
    ExpectSameFigures(whole.history[STREAM_POS][0], sliced.history[STREAM_POS][0]);
    // The first particle met with a bad value, its first bad component and the frame read before it
    EXPECT_EQ(whole.first_bad_particle[STREAM_POS], 300000);
    EXPECT_EQ(whole.first_bad_component[STREAM_POS], 2);
    EXPECT_EQ(sliced.first_bad_particle[STREAM_POS], 300000);
    EXPECT_EQ(sliced.frame_before_bad[STREAM_POS], 2);
    // Two particles, though three of their words are bad.
    EXPECT_EQ(whole.bad_now[STREAM_POS], 2);
    EXPECT_EQ(sliced.bad_now[STREAM_POS], 2);
    // The largest is a magnitude, so -5000 gives 5000. The infinities are left out, or particle
    // 700001 would be named here.
    EXPECT_EQ(whole.history[STREAM_POS][0].largest, 5000.0);
    EXPECT_EQ(whole.history[STREAM_POS][0].largest_particle, 900000);
    EXPECT_EQ(whole.history[STREAM_POS][0].largest_component, 1);
    EXPECT_EQ(whole.history[STREAM_POS][0].least[1], -5000.0f);
    EXPECT_EQ(whole.history[STREAM_POS][0].least[0], -100.0f);
    EXPECT_EQ(whole.history[STREAM_POS][0].most[0], 100.0f);
    EXPECT_EQ(whole.history[STREAM_POS][0].non_finite[0], 1);
    EXPECT_EQ(whole.history[STREAM_POS][0].non_finite[3], 1);
}

TEST(StreamWatch, AParticleMovesByItsXYZAndAFirstReadComparesWithNothing)
{
    std::vector<uint32_t> words = Words(0);
    StreamWatch watch;
    StartStreamWatch(&watch);
    struct {
        const char* name;
        bool against_previous;
        int component;
        bool moved;
        bool changed;
    } cases[] = {
        {"a first read", false, 0, false, false},
        {"the same words", true, -1, false, false},
        {"w alone changed", true, 3, false, true},
        {"z changed", true, 2, true, true},
    };
    // The cases run in order on one watch and one table: each read is compared with the read of
    // the case before, and a flipped bit stays flipped. The table holds a NaN, so "the same words"
    // passes only if words are compared as bits, not as floats.
    for (const auto& c : cases) {
        if (c.component >= 0)
            words[(size_t)12345 * 4 + c.component] ^= 1;
        // Cleared by hand so that each case sees what its own read set. Starting the watch again
        // would also lose the earlier read that the comparison needs.
        watch.changed = false;
        watch.moved.assign(PARTICLE_COUNT, false);
        StreamRead read;
        StartStreamRead(&read, 1);
        ReadParticles(&read, STREAM_POS, words.data(), 0, PARTICLE_COUNT, 0, c.against_previous, &watch);
        EXPECT_EQ(watch.moved[12345], c.moved) << c.name;
        EXPECT_EQ(watch.changed, c.changed) << c.name;
        // Also shows that no other particle was marked as moved.
        EXPECT_EQ(std::count(watch.moved.begin(), watch.moved.end(), true), c.moved ? 1 : 0) << c.name;
    }
}

} // namespace
