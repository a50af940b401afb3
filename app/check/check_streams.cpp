/*
 * Copies the particle streams out of the GL buffers and keeps running figures of them in a
 * StreamWatch. WatchStreams takes one buffer set stream by stream, compares its words with those
 * of the read before, tallies finite and non-finite values and appends the result to the stream's
 * history. The watch's previous words and moved flags must be sized for all particles before the
 * first call, since they are indexed without a check.
 */
#include "app/check/check_streams.h"

#include <math.h>
#include <string.h>

#include "gl/gl_entry_points.h"

static const int FLOATS_A_PARTICLE = 4;
// The cast comes first, so that the whole product is worked out in size_t.
static const size_t STREAM_BYTES = (size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE * sizeof(float);

void ReadStream(int set, int stream, std::vector<uint32_t>* words)
{
    words->resize(STREAM_BYTES / sizeof(uint32_t));
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
    // GL finishes the commands that write the buffer before it hands over the data, so the words
    // are those of the completed pass.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)STREAM_BYTES, words->data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void WatchStreams(int set, int frame, StreamWatch* watch)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        ReadStream(set, stream, &watch->current);
        const uint32_t* now = watch->current.data();
        const uint32_t* before = watch->previous[stream].data();
        int bad = 0, first_bad = -1, first_bad_component = 0;
        StreamFigures figures;
        figures.frame = frame;
        for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
            // Started crossed, so that the first finite value sets both and a component without
            // one can be told by least above most.
            figures.least[component] = FLOAT_MAX;
            figures.most[component] = -FLOAT_MAX;
        }
        double sum[FLOATS_A_PARTICLE] = {};
        for (int particle = 0; particle < PARTICLE_COUNT; particle++) {
            const uint32_t* value = now + particle * FLOATS_A_PARTICLE;
            const uint32_t* was = before + particle * FLOATS_A_PARTICLE;
            bool finite = true;
            for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
                if (!IsFinite(value[component])) {
                    if (finite && first_bad < 0) {
                        first_bad = particle;
                        first_bad_component = component;
                    }
                    finite = false;
                    figures.non_finite[component]++;
                    continue;
                }
                float number;
                memcpy(&number, &value[component], sizeof(number));
                sum[component] += number;
                // Strictly greater, so a tie keeps the first particle met.
                if (fabs(number) > figures.largest) {
                    figures.largest = fabs(number);
                    figures.largest_particle = particle;
                    figures.largest_component = component;
                }
                figures.least[component] = number < figures.least[component] ? number : figures.least[component];
                figures.most[component] = number > figures.most[component] ? number : figures.most[component];
            }
            // Counts particles, not values: (NaN, infinity, 1, 2) adds 1 here, and 1 each to the
            // non_finite of x and y.
            bad += !finite;
            // Bits compared, so that a NaN that stays is no change
            if (memcmp(value, was, FLOATS_A_PARTICLE * sizeof(uint32_t)) != 0) {
                watch->changed = true;
                // A position moves with its x, y and z; w is the set's own
                if (stream == STREAM_POS && memcmp(value, was, 3 * sizeof(uint32_t)) != 0)
                    watch->moved[particle] = true;
            }
        }
        for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
            if (figures.least[component] > figures.most[component])
                continue;
            figures.any_finite = true;
            // Divided by the number of finite values, which is at least 1 because components with
            // none were skipped above.
            figures.mean[component] = sum[component] / (PARTICLE_COUNT - figures.non_finite[component]);
        }
        // Taken before the push below, which would make it name the current frame.
        int frame_before = watch->history[stream].empty() ? 0 : watch->history[stream].back().frame;
        watch->history[stream].push_back(figures);
        watch->bad_now[stream] = bad;
        // 0 means nothing bad so far, so frames must count from 1. This keeps the first sighting,
        // while bad_now follows each read-back.
        if (bad > 0 && watch->first_bad_frame[stream] == 0) {
            watch->first_bad_frame[stream] = frame;
            watch->bad_then[stream] = bad;
            watch->first_bad_particle[stream] = first_bad;
            watch->first_bad_component[stream] = first_bad_component;
            watch->frame_before_bad[stream] = frame_before;
        }
        // Makes this read the next one's previous without a copy. The pointers now and before have
        // changed roles after it.
        watch->previous[stream].swap(watch->current);
    }
}
