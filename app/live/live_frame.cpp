#include "app/live/live_frame.h"

#include <stdio.h>

#include <chrono>

#include "app/companion_gl.h"
#include "app/findings.h"
#include "app/frame_watchdog.h"
#include "app/live/live_build.h"
#include "app/set_reading.h"
#include "gl/back_buffer.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

int frame_index = 1;
int frames_run = 0;

// What the watchdog names while a pass runs
static const char DOING_UPDATE[] = "the update (tfvs.fx)";
static const char DOING_DRAW[] = "the draw (rendervs.fx, rendergs.fx, renderfs.fx)";

// Queries in a ring: a frame's are read while later frames run, never waited for
static const int QUERY_RING = 4;
static GLuint update_queries[QUERY_RING];
static GLuint draw_queries[QUERY_RING];
static bool update_pending[QUERY_RING];
static bool draw_pending[QUERY_RING];
static int ring_slot = 0;
static bool gpu_timing = false;
static GLuint primitives_query = 0;

// Sums of pass times in milliseconds
struct PassSums {
    double update_ms = 0;
    int updates = 0;
    double draw_ms = 0;
    int draws = 0;
    int frames = 0;
    double since = 0;
};
static PassSums title_sums;
static PassSums summary_sums;

// The state sampled after each update: a block of particles from every stream,
// a different block each time, so a value gone bad anywhere is met within a
// thousand frames at a cost of 48 KiB a frame
static const int SAMPLE_PARTICLES = 1024;
static const int SAMPLE_BLOCKS = PARTICLE_COUNT / SAMPLE_PARTICLES;
// Coprime with the block count, so the blocks are all visited
static const int SAMPLE_STRIDE = 389;
static int sample_round = 0;
static int non_finite_reported_build = 0;

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static bool GlAtLeast(int major, int minor)
{
    int have_major = 0, have_minor = 0;
    if (sscanf(GlString(GL_VERSION), "%d.%d", &have_major, &have_minor) != 2)
        return false;
    return have_major * 100 + have_minor >= major * 100 + minor;
}

void StartFrameTiming()
{
    // Timer queries are core from GL 3.3
    gpu_timing = glGetQueryObjectui64v != NULL && GlAtLeast(3, 3);
    glGenQueries(QUERY_RING, update_queries);
    glGenQueries(QUERY_RING, draw_queries);
    glGenQueries(1, &primitives_query);
    title_sums.since = NowSeconds();
}

void EndFrameTiming()
{
    glDeleteQueries(QUERY_RING, update_queries);
    glDeleteQueries(QUERY_RING, draw_queries);
    glDeleteQueries(1, &primitives_query);
}

static void AddTime(bool update, double ms)
{
    for (PassSums* sums : {&title_sums, &summary_sums}) {
        if (update) {
            sums->update_ms += ms;
            sums->updates++;
        } else {
            sums->draw_ms += ms;
            sums->draws++;
        }
    }
}

// Takes each result that is in; a query still running is left for a later frame
static void CollectQuery(GLuint query, bool* pending, bool update)
{
    if (!*pending)
        return;
    GLuint available = GL_FALSE;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available != GL_TRUE)
        return;
    uint64_t nanoseconds = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    *pending = false;
    AddTime(update, nanoseconds / 1e6);
}

static bool IsFinite(uint32_t bits)
{
    // All exponent bits set: an infinity or a NaN
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// One block of the set just written, each stream; the first bad one of a build is reported
static void SampleState(int written_set)
{
    if (non_finite_reported_build == good_build)
        return;
    int block = (int)(((long long)sample_round * SAMPLE_STRIDE) % SAMPLE_BLOCKS);
    sample_round = (sample_round + 1) % SAMPLE_BLOCKS;
    static uint32_t words[SAMPLE_PARTICLES * 4];
    const GLintptr offset = (GLintptr)block * SAMPLE_PARTICLES * sizeof(words[0]) * 4;
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[written_set][stream]);
        glGetBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(words), words);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        int bad = 0;
        for (int particle = 0; particle < SAMPLE_PARTICLES; particle++) {
            const uint32_t* value = words + particle * 4;
            bad += !(IsFinite(value[0]) && IsFinite(value[1]) && IsFinite(value[2]) && IsFinite(value[3]));
        }
        if (bad == 0)
            continue;
        non_finite_reported_build = good_build;
        Finding finding;
        finding.file = PathInSet(shown_dir, FILE_UPDATE_VERTEX);
        finding.severity = "error";
        finding.text = std::string(CAPTURE_NAMES[stream]) + " holds NaN or infinity at frame " +
                       std::to_string(frames_run) + " of build " + std::to_string(good_build) + ": " + Grouped(bad) +
                       " of the " + Grouped(SAMPLE_PARTICLES) + " particles sampled from " +
                       Grouped((long long)block * SAMPLE_PARTICLES) + " on";
        PrintFinding(finding);
        return;
    }
}

void RunLiveFrame(GlWindow* gl_window, bool update, std::vector<unsigned char>* picture, bool count_primitives,
                  unsigned* primitives)
{
    if (gpu_timing) {
        for (int slot = 0; slot < QUERY_RING; slot++) {
            CollectQuery(update_queries[slot], &update_pending[slot], true);
            CollectQuery(draw_queries[slot], &draw_pending[slot], false);
        }
    }
    int slot = ring_slot;
    ring_slot = (ring_slot + 1) % QUERY_RING;

    ClearFrame();
    // Each frame writes the set the previous frame read, as in zuna's frame
    int drawn_set = (frame_index - 1) % 2;
    if (update) {
        WatchdogDoing(DOING_UPDATE);
        double started = NowSeconds();
        int destination_set = frame_index % 2;
        if (gpu_timing)
            glBeginQuery(GL_TIME_ELAPSED, update_queries[slot]);
        RunSimulationPass(drawn_set, destination_set);
        if (gpu_timing) {
            glEndQuery(GL_TIME_ELAPSED);
            update_pending[slot] = true;
        } else {
            AddTime(true, (NowSeconds() - started) * 1e3);
        }
        drawn_set = destination_set;
        frame_index = NextFrameIndex(frame_index);
        frames_run++;
        SampleState(drawn_set);
    }

    WatchdogDoing(DOING_DRAW);
    double started = NowSeconds();
    if (gpu_timing)
        glBeginQuery(GL_TIME_ELAPSED, draw_queries[slot]);
    if (count_primitives)
        glBeginQuery(GL_PRIMITIVES_GENERATED, primitives_query);
    RunDrawPass(drawn_set);
    if (count_primitives)
        glEndQuery(GL_PRIMITIVES_GENERATED);
    if (gpu_timing) {
        glEndQuery(GL_TIME_ELAPSED);
        draw_pending[slot] = true;
    }
    // After presenting, the back buffer's content is undefined
    if (picture != NULL) {
        picture->resize(BACK_BUFFER_RGB_BYTES);
        ReadBackBufferRgb(picture->data());
    }
    gl_window->Present();
    if (!gpu_timing)
        AddTime(false, (NowSeconds() - started) * 1e3);
    WatchdogDoing(NULL);
    if (count_primitives) {
        // Read after the swap, which has waited for the draw
        GLuint count = 0;
        glGetQueryObjectuiv(primitives_query, GL_QUERY_RESULT, &count);
        *primitives = count;
    }
    title_sums.frames++;
    summary_sums.frames++;
}

bool RestartFromSeed()
{
    DeleteParticleBuffers();
    if (!SeedParticleBuffers())
        return false;
    frame_index = 1;
    frames_run = 0;
    return true;
}

static std::string TimesText(const PassSums& sums)
{
    char text[96];
    const char* clock = gpu_timing ? "GPU" : "CPU";
    if (sums.updates == 0 && sums.draws == 0)
        return std::string("no times yet (") + clock + ")";
    if (sums.updates == 0)
        snprintf(text, sizeof(text), "update paused, draw %.1f ms (%s)", sums.draw_ms / (sums.draws ? sums.draws : 1),
                 clock);
    else
        snprintf(text, sizeof(text), "update %.1f ms, draw %.1f ms (%s)", sums.update_ms / sums.updates,
                 sums.draws ? sums.draw_ms / sums.draws : 0.0, clock);
    return text;
}

std::string PassTimesText()
{
    return TimesText(summary_sums);
}

FrameFigures TakeFrameFigures(double now_seconds)
{
    FrameFigures figures;
    double seconds = now_seconds - title_sums.since;
    figures.frames_a_second = seconds > 0 ? title_sums.frames / seconds : 0;
    figures.pass_times = TimesText(title_sums);
    title_sums = PassSums();
    title_sums.since = now_seconds;
    return figures;
}

void ResetFrameFigures()
{
    summary_sums = PassSums();
}
