/*
 * Folds the four-float particles of each stream into running figures and checks their bits against
 * those of the read before. A read starts with StartStreamRead, takes slices through
 * ReadParticles, and ends with EndStreamRead, which works out the means and files the result in
 * the watch. Between slices the StreamRead carries the totals, while the StreamWatch carries what
 * lasts from one read-back to the next. WatchStreams runs that whole path with one slice as long
 * as the stream. StartStreamWatch must come first, as it sizes the arrays that ReadParticles
 * indexes without a check.
 */
#include "sets/stream_watch.h"

#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include "gl/gl_entry_points.h"
#include "particles/particle_states.h"

// The cast comes first so that the product is worked out in size_t. Four floats make 16 bytes a
// particle, and dividing by sizeof(uint32_t) gives the length in words.
static const size_t STREAM_BYTES = (size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE * sizeof(float);

void StartStreamWatch(StreamWatch* watch)
{
    watch->moved.assign(PARTICLE_COUNT, false);
    watch->changed = false;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        watch->history[stream].clear();
        // Kept as they are: a first read is against nothing, and sets them
        watch->previous[stream].resize(STREAM_BYTES / sizeof(uint32_t));
        // Zero stands for "none met", and EndStreamRead relies on it to tell the first bad read
        // from later ones.
        watch->first_bad_frame[stream] = 0;
        watch->bad_then[stream] = 0;
        watch->bad_now[stream] = 0;
        watch->bad_now_frame[stream] = 0;
        watch->made_found[stream] = false;
        watch->made_sought[stream] = false;
        watch->bad_carried[stream] = false;
        watch->first_bad_particle[stream] = 0;
        watch->first_bad_component[stream] = 0;
        watch->frame_before_bad[stream] = 0;
    }
}

void StartStreamRead(StreamRead* read, int frame)
{
    *read = StreamRead();
    read->figures.frame = frame;
    for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
        // Least starts above most, so the first finite value replaces both. A component that never
        // gets one keeps least > most, which FinishedFigures takes as the sign that it has no
        // mean.
        read->figures.least[component] = FLOAT_MAX;
        read->figures.most[component] = -FLOAT_MAX;
    }
}

// A particle's finite components into the figures, one at a time
static void AddComponents(const float* number, int finite_mask, int particle, float* least, float* most,
                          double* sum, float* largest, StreamFigures* figures)
{
    for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
        if (!(finite_mask & (1 << component)))
            continue;
        sum[component] += number[component];
        // Strictly greater, so of two equal magnitudes the particle met first keeps its place.
        if (fabsf(number[component]) > *largest) {
            *largest = fabsf(number[component]);
            figures->largest_particle = particle;
            figures->largest_component = component;
        }
        least[component] = number[component] < least[component] ? number[component] : least[component];
        most[component] = number[component] > most[component] ? number[component] : most[component];
    }
}

void ReadParticles(StreamRead* read, int stream, const uint32_t* now, int first, int count, int frame_before,
                   bool against_previous, StreamWatch* watch)
{
    StreamFigures& figures = read->figures;
    // Points at the slice's first particle, so that `at` indexes both now and before. With first =
    // 100 it starts at word 400.
    uint32_t* before = watch == nullptr ? nullptr : watch->previous[stream].data() + (size_t)first * FLOATS_A_PARTICLE;
    // A particle's four components side by side in one register: zuna-live reads
    // a slice of every stream each frame, and a component at a time cost it a
    // few per cent of the frame
    const __m128i EXPONENT = _mm_set1_epi32(0x7F800000);
    const __m128 MAGNITUDE = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // The totals of earlier slices are taken up here, kept in registers through the loop and
    // stored back after it.
    __m128 least = _mm_loadu_ps(figures.least);
    __m128 most = _mm_loadu_ps(figures.most);
    // Sums are kept in double, two components a register, so that adding many floats loses little
    // precision.
    __m128d sum_xy = _mm_loadu_pd(read->sum);
    __m128d sum_zw = _mm_loadu_pd(read->sum + 2);
    float largest = (float)figures.largest;
    __m128 largest_four = _mm_set1_ps(largest);
    int bad = 0;
    bool changed = false;
    for (int at = 0; at < count; at++) {
        int particle = first + at;
        __m128i bits = _mm_loadu_si128((const __m128i*)(now + (size_t)at * FLOATS_A_PARTICLE));
        __m128 number = _mm_castsi128_ps(bits);
        // A float is NaN or infinity exactly when its exponent bits are all ones: infinity is
        // 0x7F800000 and matches, 1.0 is 0x3F800000 and does not. Bit n of the mask stands for
        // component n.
        int non_finite =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, EXPONENT), EXPONENT)));
        if (non_finite == 0) {
            // Each the first operand, so that of two equal the figure kept stays
            least = _mm_min_ps(number, least);
            most = _mm_max_ps(number, most);
            sum_xy = _mm_add_pd(sum_xy, _mm_cvtps_pd(number));
            sum_zw = _mm_add_pd(sum_zw, _mm_cvtps_pd(_mm_movehl_ps(number, number)));
            // One test for all four components; the slower search for which one it was runs only
            // when some magnitude beats the largest so far.
            if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(number, MAGNITUDE), largest_four)) != 0) {
                float numbers[FLOATS_A_PARTICLE];
                _mm_storeu_ps(numbers, number);
                for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
                    if (fabsf(numbers[component]) > largest) {
                        largest = fabsf(numbers[component]);
                        figures.largest_particle = particle;
                        figures.largest_component = component;
                    }
                }
                largest_four = _mm_set1_ps(largest);
            }
        } else {
            // Counts particles, where non_finite below counts components: a particle with NaN in x
            // and y adds 1 here and 1 to each of those two.
            bad++;
            float numbers[FLOATS_A_PARTICLE], least_of[FLOATS_A_PARTICLE], most_of[FLOATS_A_PARTICLE];
            double sums[FLOATS_A_PARTICLE];
            _mm_storeu_ps(numbers, number);
            _mm_storeu_ps(least_of, least);
            _mm_storeu_ps(most_of, most);
            _mm_storeu_pd(sums, sum_xy);
            _mm_storeu_pd(sums + 2, sum_zw);
            for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
                if (!(non_finite & (1 << component)))
                    continue;
                // Still -1 until the first bad component, so later ones, in this slice or the
                // next, leave the place as it is.
                if (read->first_bad < 0) {
                    read->first_bad = particle;
                    read->first_bad_component = component;
                    read->frame_before_bad = frame_before;
                }
                figures.non_finite[component]++;
            }
            // The inverted mask picks the finite components: with only y bad, non_finite is 2 and
            // x, z and w are still added. Higher bits are set too, but AddComponents tests only
            // the lowest four.
            AddComponents(numbers, ~non_finite, particle, least_of, most_of, sums, &largest, &figures);
            least = _mm_loadu_ps(least_of);
            most = _mm_loadu_ps(most_of);
            sum_xy = _mm_loadu_pd(sums);
            sum_zw = _mm_loadu_pd(sums + 2);
            largest_four = _mm_set1_ps(largest);
        }
        if (before == nullptr)
            continue;
        __m128i* was = (__m128i*)(before + (size_t)at * FLOATS_A_PARTICLE);
        if (against_previous) {
            // Bits compared, so that a NaN that stays is no change; a position
            // moves with its x, y and z, and w is the set's own
            int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_loadu_si128(was))));
            // If only w differs, same is 0x7: the stream counts as changed, but the particle does
            // not count as moved.
            changed = changed || same != 0xF;
            if (stream == STREAM_POS && (same & 0x7) != 0x7)
                watch->moved[particle] = true;
        }
        // Stored after the comparison, and also when there was none, so that the next read has
        // these words to compare with.
        _mm_storeu_si128(was, bits);
    }
    _mm_storeu_ps(figures.least, least);
    _mm_storeu_ps(figures.most, most);
    _mm_storeu_pd(read->sum, sum_xy);
    _mm_storeu_pd(read->sum + 2, sum_zw);
    figures.largest = largest;
    read->bad += bad;
    if (watch != nullptr)
        watch->changed = watch->changed || changed;
}

StreamFigures FinishedFigures(const StreamRead& read)
{
    StreamFigures figures = read.figures;
    for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
        // Passing this test means at least one finite value came in, so the division below is
        // never by zero. The divisor starts from PARTICLE_COUNT, so the mean is right only once
        // slices covering every particle have been read.
        if (figures.least[component] > figures.most[component])
            continue;
        figures.any_finite = true;
        figures.mean[component] = read.sum[component] / (PARTICLE_COUNT - figures.non_finite[component]);
    }
    return figures;
}

void EndStreamRead(StreamRead* read, int stream, StreamWatch* watch)
{
    read->figures = FinishedFigures(*read);
    const StreamFigures& figures = read->figures;
    watch->history[stream].push_back(figures);
    watch->bad_now[stream] = read->bad;
    watch->bad_now_frame[stream] = figures.frame;
    // Only the first bad read is recorded: with bad particles at frames 30 and 40, these fields
    // stay at frame 30 while bad_now follows frame 40.
    if (read->bad > 0 && watch->first_bad_frame[stream] == 0) {
        watch->first_bad_frame[stream] = figures.frame;
        watch->bad_then[stream] = read->bad;
        watch->first_bad_particle[stream] = read->first_bad;
        watch->first_bad_component[stream] = read->first_bad_component;
        watch->frame_before_bad[stream] = read->frame_before_bad;
    }
}

void ReadStream(int set, int stream, std::vector<uint32_t>* words)
{
    words->resize(STREAM_BYTES / sizeof(uint32_t));
    ReadStreamRange(set, stream, 0, PARTICLE_COUNT, words->data());
}

void WatchStreams(int set, int frame, StreamWatch* watch)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        ReadStream(set, stream, &watch->current);
        // Taken before EndStreamRead adds this read to the history, or it would give the current
        // frame instead of the one before.
        int frame_before = watch->history[stream].empty() ? 0 : watch->history[stream].back().frame;
        StreamRead read;
        StartStreamRead(&read, frame);
        ReadParticles(&read, stream, watch->current.data(), 0, PARTICLE_COUNT, frame_before, true, watch);
        EndStreamRead(&read, stream, watch);
    }
}
