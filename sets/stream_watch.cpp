#include "sets/stream_watch.h"

#include <math.h>
#include <string.h>

#include "gl/gl_entry_points.h"

static const size_t STREAM_BYTES = (size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE * sizeof(float);

void StartStreamWatch(StreamWatch* watch)
{
    watch->moved.assign(PARTICLE_COUNT, false);
    watch->changed = false;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        watch->history[stream].clear();
        // Kept as they are: a first read is against nothing, and sets them
        watch->previous[stream].resize(STREAM_BYTES / sizeof(uint32_t));
        watch->first_bad_frame[stream] = 0;
        watch->bad_then[stream] = 0;
        watch->bad_now[stream] = 0;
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
        read->figures.least[component] = FLOAT_MAX;
        read->figures.most[component] = -FLOAT_MAX;
    }
}

void ReadParticles(StreamRead* read, int stream, const uint32_t* now, int first, int count, int frame_before,
                   bool against_previous, StreamWatch* watch)
{
    StreamFigures& figures = read->figures;
    uint32_t* before = watch->previous[stream].data() + (size_t)first * FLOATS_A_PARTICLE;
    for (int at = 0; at < count; at++) {
        int particle = first + at;
        const uint32_t* value = now + (size_t)at * FLOATS_A_PARTICLE;
        const uint32_t* was = before + (size_t)at * FLOATS_A_PARTICLE;
        bool finite = true;
        for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
            if (!IsFinite(value[component])) {
                if (finite && read->first_bad < 0) {
                    read->first_bad = particle;
                    read->first_bad_component = component;
                    read->frame_before_bad = frame_before;
                }
                finite = false;
                figures.non_finite[component]++;
                continue;
            }
            float number;
            memcpy(&number, &value[component], sizeof(number));
            read->sum[component] += number;
            if (fabs(number) > figures.largest) {
                figures.largest = fabs(number);
                figures.largest_particle = particle;
                figures.largest_component = component;
            }
            figures.least[component] = number < figures.least[component] ? number : figures.least[component];
            figures.most[component] = number > figures.most[component] ? number : figures.most[component];
        }
        read->bad += !finite;
        // Bits compared, so that a NaN that stays is no change
        if (against_previous && memcmp(value, was, FLOATS_A_PARTICLE * sizeof(uint32_t)) != 0) {
            watch->changed = true;
            // A position moves with its x, y and z; w is the set's own
            if (stream == STREAM_POS && memcmp(value, was, 3 * sizeof(uint32_t)) != 0)
                watch->moved[particle] = true;
        }
    }
    memcpy(before, now, (size_t)count * FLOATS_A_PARTICLE * sizeof(uint32_t));
}

void EndStreamRead(StreamRead* read, int stream, StreamWatch* watch)
{
    StreamFigures& figures = read->figures;
    for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
        if (figures.least[component] > figures.most[component])
            continue;
        figures.any_finite = true;
        figures.mean[component] = read->sum[component] / (PARTICLE_COUNT - figures.non_finite[component]);
    }
    watch->history[stream].push_back(figures);
    watch->bad_now[stream] = read->bad;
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
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)STREAM_BYTES, words->data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void WatchStreams(int set, int frame, StreamWatch* watch)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        ReadStream(set, stream, &watch->current);
        int frame_before = watch->history[stream].empty() ? 0 : watch->history[stream].back().frame;
        StreamRead read;
        StartStreamRead(&read, frame);
        ReadParticles(&read, stream, watch->current.data(), 0, PARTICLE_COUNT, frame_before, true, watch);
        EndStreamRead(&read, stream, watch);
    }
}
