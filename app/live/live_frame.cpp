#include "app/live/live_frame.h"

#include <stdio.h>

#include <chrono>

#include "app/frame_watchdog.h"
#include "app/watch_clock.h"
#include "app/live/live_history.h"
#include "gl/back_buffer.h"
#include "gl/companion_gl.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "sets/set_reading.h"

// "the draw (rendervs.fx, rendergs.fx, renderfs.fx)"
static std::string PassLabel(const char* pass, int program)
{
    std::string label = std::string(pass) + " (";
    const SetProgram& stages = SET_PROGRAMS[program];
    const char* separator = "";
    for (int file : {stages.vertex, stages.geometry, stages.fragment}) {
        if (file == NO_FILE)
            continue;
        label += separator + std::string(SET_FILE_NAMES[file]);
        separator = ", ";
    }
    return label + ")";
}

// What the watchdog names while a pass runs
static const std::string DOING_UPDATE = PassLabel("the update", PROGRAM_UPDATE);
static const std::string DOING_DRAW = PassLabel("the draw", PROGRAM_RENDER);

// The state sampled after each update: a block of particles from every stream,
// a different block each time, so a value gone bad anywhere is met within a
// thousand frames at a cost of 48 KiB a frame
static const int SAMPLE_PARTICLES = 1024;
static const int SAMPLE_BLOCKS = PARTICLE_COUNT / SAMPLE_PARTICLES;
// Coprime with the block count, so the blocks are all visited
static const int SAMPLE_STRIDE = 389;

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void StartFrameTiming(FrameTiming* timing)
{
    // Timer queries are core from GL 3.3
    timing->gpu_timing = glGetQueryObjectui64v != NULL && GlAtLeast(3, 3);
    glGenQueries(QUERY_RING, timing->update_queries);
    glGenQueries(QUERY_RING, timing->draw_queries);
    glGenQueries(1, &timing->primitives_query);
    timing->title_sums.since = NowSeconds();
}

void EndFrameTiming(FrameTiming* timing)
{
    glDeleteQueries(QUERY_RING, timing->update_queries);
    glDeleteQueries(QUERY_RING, timing->draw_queries);
    glDeleteQueries(1, &timing->primitives_query);
}

std::string PassName(bool update)
{
    return update ? DOING_UPDATE : DOING_DRAW;
}

const char* UpdateDoing()
{
    return DOING_UPDATE.c_str();
}

double PassWallSeconds(const double span[2])
{
    double stopped = StoppedWithin((long long)(span[0] * 1e9), (long long)(span[1] * 1e9)) / 1e9;
    return span[1] - span[0] - stopped;
}

// A pass that ran from started to now, less the time the process was stopped
static void AddWallTime(FrameTiming* timing, bool update, double started)
{
    double* span = update ? timing->update_span : timing->draw_span;
    span[0] = started;
    span[1] = NowSeconds();
    double seconds = PassWallSeconds(span);
    (update ? timing->update_wall_seconds : timing->draw_wall_seconds) = seconds;
    for (PassSums* sums : {&timing->title_sums, &timing->summary_sums}) {
        if (update) {
            sums->update_wall_ms += seconds * 1e3;
            sums->wall_updates++;
        } else {
            sums->draw_wall_ms += seconds * 1e3;
            sums->wall_draws++;
        }
    }
}

static void AddTime(FrameTiming* timing, bool update, double ms)
{
    for (PassSums* sums : {&timing->title_sums, &timing->summary_sums}) {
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
static void CollectQuery(FrameTiming* timing, GLuint query, bool* pending, bool update)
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
    AddTime(timing, update, nanoseconds / 1e6);
}

// One block of the set just written, each stream; the first bad block of a build
// is reported, naming every stream that holds a bad value
static bool SampleState(const LiveSession& session, StateSample* sample, int written_set, Finding* non_finite)
{
    if (sample->reported_build == session.good_build)
        return false;
    int block = (int)(((long long)sample->round * SAMPLE_STRIDE) % SAMPLE_BLOCKS);
    sample->round = (sample->round + 1) % SAMPLE_BLOCKS;
    static uint32_t words[SAMPLE_PARTICLES * 4];
    const GLintptr offset = (GLintptr)block * SAMPLE_PARTICLES * sizeof(words[0]) * 4;
    std::string streams, counts;
    int bad_streams = 0;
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
        bad_streams++;
        const char* joint = bad_streams == 1 ? "" : " and ";
        streams += joint + std::string(CAPTURE_NAMES[stream]);
        counts += joint + Grouped(bad);
    }
    if (bad_streams == 0)
        return false;
    sample->reported_build = session.good_build;
    non_finite->file = PathInSet(session.shown_dir, FILE_UPDATE_VERTEX);
    non_finite->severity = "error";
    non_finite->text = streams + (bad_streams == 1 ? " holds" : " hold") + " NaN or infinity at frame " +
                       std::to_string(session.frames_run) + " of build " + std::to_string(session.good_build) + ": " +
                       counts + " of the " + Grouped(SAMPLE_PARTICLES) + " particles sampled from " +
                       Grouped((long long)block * SAMPLE_PARTICLES) + " on";
    return true;
}

bool RunLiveFrame(GlWindow* gl_window, LiveSession* session, bool update, std::vector<unsigned char>* picture,
                  bool count_primitives, unsigned* primitives, Finding* non_finite)
{
    FrameTiming* timing = &session->timing;
    if (timing->gpu_timing) {
        for (int slot = 0; slot < QUERY_RING; slot++) {
            CollectQuery(timing, timing->update_queries[slot], &timing->update_pending[slot], true);
            CollectQuery(timing, timing->draw_queries[slot], &timing->draw_pending[slot], false);
        }
    }
    int slot = timing->ring_slot;
    timing->ring_slot = (timing->ring_slot + 1) % QUERY_RING;

    ClearFrame();
    // The set the last update wrote, as in zuna's frame
    FrameSets sets = SetsOfFrame(session->frame_index);
    int drawn_set = sets.source;
    bool found = false;
    timing->update_wall_seconds = 0;
    if (update) {
        WatchdogDoing(DOING_UPDATE.c_str());
        SayGlFrame(session->frames_run + 1);
        double started = NowSeconds();
        if (timing->gpu_timing)
            glBeginQuery(GL_TIME_ELAPSED, timing->update_queries[slot]);
        RunSimulationPass(session->programs.update, sets);
        if (timing->gpu_timing) {
            glEndQuery(GL_TIME_ELAPSED);
            timing->update_pending[slot] = true;
        } else {
            AddTime(timing, true, (NowSeconds() - started) * 1e3);
        }
        drawn_set = sets.destination;
        session->frame_index = NextFrameIndex(session->frame_index);
        session->frames_run++;
        HistoryFrameMade(session);
        found = SampleState(*session, &session->sample, drawn_set, non_finite);
        // Up to the sample's read-back, which waits for the update to be done
        AddWallTime(timing, true, started);
    }

    WatchdogDoing(DOING_DRAW.c_str());
    // Paused after a jump, the frame drawn is the one jumped to, not the last update's
    SayGlFrame(session->frames_run);
    double started = NowSeconds();
    if (timing->gpu_timing)
        glBeginQuery(GL_TIME_ELAPSED, timing->draw_queries[slot]);
    if (count_primitives)
        glBeginQuery(GL_PRIMITIVES_GENERATED, timing->primitives_query);
    RunDrawPass(HistoryDrawProgram(*session), drawn_set);
    if (count_primitives)
        glEndQuery(GL_PRIMITIVES_GENERATED);
    if (timing->gpu_timing) {
        glEndQuery(GL_TIME_ELAPSED);
        timing->draw_pending[slot] = true;
    }
    // After presenting, the back buffer's content is undefined
    if (picture != NULL) {
        picture->resize(BACK_BUFFER_RGB_BYTES);
        ReadBackBufferRgb(picture->data());
    }
    // After the picture is read: the mark is the window's, never a picture's
    MarkParticle(&session->trace, session->good_build, drawn_set);
    gl_window->Present();
    if (!timing->gpu_timing)
        AddTime(timing, false, (NowSeconds() - started) * 1e3);
    AddWallTime(timing, false, started);
    WatchdogDoing(NULL);
    if (count_primitives) {
        // Read after the swap, which has waited for the draw
        GLuint count = 0;
        glGetQueryObjectuiv(timing->primitives_query, GL_QUERY_RESULT, &count);
        *primitives = count;
    }
    timing->title_sums.frames++;
    timing->summary_sums.frames++;
    return found;
}

bool RestartFromSeed(LiveSession* session)
{
    DeleteParticleBuffers();
    if (!SeedParticleBuffers())
        return false;
    session->frame_index = 1;
    session->frames_run = 0;
    return true;
}

// "update 1060.2 ms (GPU 51.8 ms)": the wall time, and the GPU's where its timer gives one
static std::string PassText(const char* pass, double wall_ms, int walls, double gpu_ms, int gpus, bool gpu_timing)
{
    char text[96];
    if (!gpu_timing)
        snprintf(text, sizeof(text), "%s %.1f ms", pass, wall_ms / walls);
    else if (gpus == 0)
        snprintf(text, sizeof(text), "%s %.1f ms (GPU not yet in)", pass, wall_ms / walls);
    else
        snprintf(text, sizeof(text), "%s %.1f ms (GPU %.1f ms)", pass, wall_ms / walls, gpu_ms / gpus);
    return text;
}

static std::string TimesText(const PassSums& sums, bool gpu_timing)
{
    // Without timer queries, only the wall time
    const std::string clock = gpu_timing ? "" : " (wall; no GPU timer)";
    if (sums.wall_draws == 0)
        return "no times yet" + clock;
    std::string draw = PassText("draw", sums.draw_wall_ms, sums.wall_draws, sums.draw_ms, sums.draws, gpu_timing);
    if (sums.wall_updates == 0)
        return "update paused, " + draw + clock;
    return PassText("update", sums.update_wall_ms, sums.wall_updates, sums.update_ms, sums.updates, gpu_timing) +
           ", " + draw + clock;
}

std::string PassTimesText(const FrameTiming& timing)
{
    return TimesText(timing.summary_sums, timing.gpu_timing);
}

FrameFigures TakeFrameFigures(FrameTiming* timing, double now_seconds)
{
    FrameFigures figures;
    double seconds = now_seconds - timing->title_sums.since;
    figures.frames_a_second = seconds > 0 ? timing->title_sums.frames / seconds : 0;
    figures.pass_times = TimesText(timing->title_sums, timing->gpu_timing);
    timing->title_sums = PassSums();
    timing->title_sums.since = now_seconds;
    return figures;
}
