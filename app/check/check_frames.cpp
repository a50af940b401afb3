#include "app/check/check_frames.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/companion_gl.h"
#include "app/main_window.h"
#include "app/set_reading.h"
#include "app/stdout_capture.h"
#include "gl/back_buffer.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

// Read the streams back every this many frames (and after the last): a read-back
// copies 48 MiB, and a value gone bad stays bad long enough to be seen
static const int READ_BACK_EVERY = 10;
// A pixel is lit from this channel level up: below it a screen shows black (the
// end-to-end tests' 3 % too)
static const int LIT_LEVEL = 8;
// The picture is black when fewer pixels than this share are lit: no set draws
// fewer than a few thousand of its million particles on screen
static const double BLACK_SHARE = 0.0001;
// The picture stands still when no more pixels than this share change from the
// frame before the last: GL draws the same frame bit for bit, so any change counts
static const double STILL_SHARE = 0.0;
static_assert(CAPTURE_COUNT == STREAM_COUNT, "one capture a stream");
static const int FLOATS_A_PARTICLE = 4;
static const size_t STREAM_BYTES = (size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE * sizeof(float);
static const int PIXELS = window_width * window_height;

// What the read-backs have seen so far
struct StreamWatch {
    std::vector<uint32_t> previous[STREAM_COUNT];
    std::vector<uint32_t> current;
    std::vector<bool> moved;
    bool changed = false;
    int first_bad_frame[STREAM_COUNT] = {};
    int bad_then[STREAM_COUNT] = {};
    int bad_now[STREAM_COUNT] = {};
};

static void ReadStream(int set, int stream, std::vector<uint32_t>* words)
{
    words->resize(STREAM_BYTES / sizeof(uint32_t));
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)STREAM_BYTES, words->data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static bool IsFinite(uint32_t bits)
{
    // All exponent bits set: an infinity or a NaN
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// Compares the set just written with the last one read, stream by stream
static void WatchStreams(int set, int frame, StreamWatch* watch)
{
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        ReadStream(set, stream, &watch->current);
        const uint32_t* now = watch->current.data();
        const uint32_t* before = watch->previous[stream].data();
        int bad = 0;
        for (int particle = 0; particle < PARTICLE_COUNT; particle++) {
            const uint32_t* value = now + particle * FLOATS_A_PARTICLE;
            const uint32_t* was = before + particle * FLOATS_A_PARTICLE;
            bad += !(IsFinite(value[0]) && IsFinite(value[1]) && IsFinite(value[2]) && IsFinite(value[3]));
            // Bits compared, so that a NaN that stays is no change
            if (memcmp(value, was, FLOATS_A_PARTICLE * sizeof(uint32_t)) != 0) {
                watch->changed = true;
                // A position moves with its x, y and z; w is the set's own
                if (stream == STREAM_POS && memcmp(value, was, 3 * sizeof(uint32_t)) != 0)
                    watch->moved[particle] = true;
            }
        }
        watch->bad_now[stream] = bad;
        if (bad > 0 && watch->first_bad_frame[stream] == 0) {
            watch->first_bad_frame[stream] = frame;
            watch->bad_then[stream] = bad;
        }
        watch->previous[stream].swap(watch->current);
    }
}

// RenderFrame's calls, with the query the checker makes around the draw pass
static void RenderCheckedFrame(int frame_index, GLuint primitives_query)
{
    int destination_set = frame_index % 2;
    int source_set = (frame_index - 1) % 2;

    ClearFrame();
    RunSimulationPass(source_set, destination_set);
    glBeginQuery(GL_PRIMITIVES_GENERATED, primitives_query);
    RunDrawPass(destination_set);
    glEndQuery(GL_PRIMITIVES_GENERATED);
}

static bool IsLit(const unsigned char* pixel)
{
    return pixel[0] >= LIT_LEVEL || pixel[1] >= LIT_LEVEL || pixel[2] >= LIT_LEVEL;
}

static void ReportFindings(const CheckSummary& summary, const StreamWatch& watch, Findings* findings)
{
    std::string update = PathInSet(summary.dir, FILE_UPDATE_VERTEX);
    int frames = summary.frames_run;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        if (watch.first_bad_frame[stream] == 0)
            continue;
        AddFinding(findings, update, NO_LINE, NO_LINE, "error",
                   std::string(CAPTURE_NAMES[stream]) + " holds NaN or infinity: first seen at frame " +
                       std::to_string(watch.first_bad_frame[stream]) + " in " + Grouped(watch.bad_then[stream]) +
                       " particles, " + Grouped(watch.bad_now[stream]) + " at frame " + std::to_string(frames) +
                       " (the streams are read every " + std::to_string(READ_BACK_EVERY) + " frames)");
    }
    if (summary.never_moved_share >= 1.0)
        AddFinding(findings, update, NO_LINE, NO_LINE, "warning",
                   "no particle moved in " + std::to_string(frames) + " frames: every nextpos.xyz is as seeded" +
                       (watch.changed ? "" : ", and the update changed nothing in any stream"));

    bool any_primitive = false;
    for (unsigned count : summary.primitives)
        any_primitive = any_primitive || count != 0;
    if (!any_primitive)
        AddFinding(
            findings, PathInSet(summary.dir, summary.build.has_geometry ? FILE_RENDER_GEOMETRY : FILE_RENDER_VERTEX),
            NO_LINE, NO_LINE, "error",
            std::string(summary.build.has_geometry ? "the geometry stage" : "the draw") +
                " emitted no primitive in any of the " + std::to_string(frames) + " frames, so nothing is drawn");

    long long lit = (long long)(summary.lit_share * PIXELS + 0.5);
    if (summary.lit_share < BLACK_SHARE)
        AddFinding(findings, summary.dir, NO_LINE, NO_LINE, "error",
                   "the picture at frame " + std::to_string(frames) + " is black: " + Grouped(lit) + " of " +
                       Grouped(PIXELS) + " pixels lit");
    else if (summary.changed_share >= 0 && summary.changed_share <= STILL_SHARE)
        AddFinding(findings, summary.dir, NO_LINE, NO_LINE, "warning",
                   "the picture does not change: frame " + std::to_string(frames) + " is frame " +
                       std::to_string(frames - 1) + " pixel for pixel");
}

void RunCheckedFrames(GlWindow* gl_window, CheckSummary* summary, Findings* findings)
{
    const int frames = summary->frames_asked;
    StreamWatch watch;
    watch.moved.assign(PARTICLE_COUNT, false);
    // Frame 1 reads set 0 as seeded
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        ReadStream(0, stream, &watch.previous[stream]);
    std::vector<unsigned char> picture(BACK_BUFFER_RGB_BYTES), before(BACK_BUFFER_RGB_BYTES);
    GLuint primitives_query = 0;
    glGenQueries(1, &primitives_query);

    // main's frames without F5, as zuna-snapshot runs them
    DrainMessageQueue();
    int frame_index = 1;
    for (int frame = 1; frame <= frames; frame++) {
        if (ctrl_prog == 0) {
            BeginStdoutCapture();
            DeletePrograms();
            LoadPrograms();
            EndStdoutCapture();
        }
        RenderCheckedFrame(frame_index, primitives_query);
        int written_set = frame_index % 2;
        frame_index = NextFrameIndex(frame_index);
        // After presenting, the back buffer's content is undefined
        if (frame >= frames - 1) {
            picture.swap(before);
            ReadBackBufferRgb(picture.data());
        }
        gl_window->Present();
        DrainMessageQueue();

        GLuint primitives = 0;
        glGetQueryObjectuiv(primitives_query, GL_QUERY_RESULT, &primitives);
        summary->primitives.push_back(primitives);
        if (frame % READ_BACK_EVERY == 0 || frame == frames)
            WatchStreams(written_set, frame, &watch);
        summary->frames_run = frame;
        PrintFrameProgress(frame, frames);
    }
    glDeleteQueries(1, &primitives_query);

    int never_moved = 0;
    for (bool moved : watch.moved)
        never_moved += !moved;
    summary->never_moved_share = (double)never_moved / PARTICLE_COUNT;
    summary->update_changed = watch.changed;
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        if (watch.first_bad_frame[stream] != 0)
            summary->non_finite.push_back(
                {CAPTURE_NAMES[stream], watch.first_bad_frame[stream], watch.bad_then[stream], watch.bad_now[stream]});

    int lit = 0, changed = 0;
    for (int pixel = 0; pixel < PIXELS; pixel++) {
        const unsigned char* now = picture.data() + pixel * 3;
        lit += IsLit(now);
        changed += memcmp(now, before.data() + pixel * 3, 3) != 0;
    }
    summary->picture_frame = frames;
    summary->lit_share = (double)lit / PIXELS;
    summary->changed_share = frames >= 2 ? (double)changed / PIXELS : -1;
    ReportFindings(*summary, watch, findings);
}
