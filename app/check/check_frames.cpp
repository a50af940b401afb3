#include "app/check/check_frames.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/check/check_causes.h"
#include "app/check/check_costs.h"
#include "app/check/check_streams.h"
#include "app/check/check_guard.h"
#include "app/companion_gl.h"
#include "app/frame_watchdog.h"
#include "app/main_window.h"
#include "app/set_reading.h"
#include "app/stdout_capture.h"
#include "gl/back_buffer.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

// A pixel is lit from this channel level up: below it a screen shows black (the
// end-to-end tests' 3 % too)
static const int LIT_LEVEL = 8;

// The checker's own queries around the passes of a frame
struct FrameQueries {
    bool timer = false;
    bool statistics = false;
    GLuint update_time = 0;
    GLuint draw_time = 0;
    GLuint primitives = 0;
    GLuint samples = 0;
    GLuint clipping_in = 0;
    GLuint clipping_out = 0;
    GLuint fragments = 0;
};

static void StartQueries(FrameQueries* queries)
{
    int major = 0, minor = 0;
    bool gl_3_3 = sscanf(GlString(GL_VERSION), "%d.%d", &major, &minor) == 2 && major * 100 + minor >= 303;
    queries->timer = glGetQueryObjectui64v != NULL && (gl_3_3 || HasGlExtension("GL_ARB_timer_query"));
    queries->statistics = HasGlExtension("GL_ARB_pipeline_statistics_query");
    GLuint* names[] = {&queries->update_time, &queries->draw_time,    &queries->primitives, &queries->samples,
                       &queries->clipping_in, &queries->clipping_out, &queries->fragments};
    for (GLuint* name : names)
        glGenQueries(1, name);
}

static void EndQueries(FrameQueries* queries)
{
    GLuint names[] = {queries->update_time, queries->draw_time,    queries->primitives, queries->samples,
                      queries->clipping_in, queries->clipping_out, queries->fragments};
    glDeleteQueries((GLsizei)(sizeof(names) / sizeof(names[0])), names);
}

// The draw's counting queries, begun or ended together
static void DrawQueries(const FrameQueries& queries, bool begin)
{
    struct Counted {
        GLenum target;
        GLuint name;
        bool offered;
    } counted[] = {
        {GL_PRIMITIVES_GENERATED, queries.primitives, true},
        {GL_SAMPLES_PASSED, queries.samples, true},
        {GL_CLIPPING_INPUT_PRIMITIVES_ARB, queries.clipping_in, queries.statistics},
        {GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, queries.clipping_out, queries.statistics},
        {GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries.fragments, queries.statistics},
    };
    for (const Counted& query : counted) {
        if (!query.offered)
            continue;
        if (begin)
            glBeginQuery(query.target, query.name);
        else
            glEndQuery(query.target);
    }
}

typedef std::chrono::steady_clock Clock;

static double MsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// What the watchdog names while a pass runs; kept for as long as it may look
static char update_doing[1024];
static char draw_doing[1024];

// RenderFrame's calls, with the checker's queries around each pass; each pass is
// the watchdog's piece of work until its figures are in
// The update waits for its own results, so its time ends as it returns; the
// draw's ends once its counts are in.
static void RenderCheckedFrame(int frame_index, const FrameQueries& queries, Clock::time_point* draw_start,
                               double* update_ms)
{
    int destination_set = frame_index % 2;
    int source_set = (frame_index - 1) % 2;

    ClearFrame();
    // An empty label: a pass of the checker's own, not watched
    WatchdogDoing(update_doing[0] != 0 ? update_doing : nullptr);
    Clock::time_point update_start = Clock::now();
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.update_time);
    RunSimulationPass(source_set, destination_set);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
    *draw_start = Clock::now();
    *update_ms = MsBetween(update_start, *draw_start);
    WatchdogDoing(draw_doing[0] != 0 ? draw_doing : nullptr);
    if (queries.timer)
        glBeginQuery(GL_TIME_ELAPSED, queries.draw_time);
    DrawQueries(queries, true);
    RunDrawPass(destination_set);
    DrawQueries(queries, false);
    if (queries.timer)
        glEndQuery(GL_TIME_ELAPSED);
}

static double QueryMs(GLuint query)
{
    if (glGetQueryObjectui64v == NULL)
        return -1;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &ns);
    return ns / 1e6;
}

// The frame's figures, once the GL has them
static DrawCounts ReadDrawCounts(const FrameQueries& queries)
{
    DrawCounts counts;
    glGetQueryObjectuiv(queries.primitives, GL_QUERY_RESULT, &counts.primitives);
    glGetQueryObjectuiv(queries.samples, GL_QUERY_RESULT, &counts.samples_passed);
    counts.statistics = queries.statistics;
    if (queries.statistics) {
        glGetQueryObjectuiv(queries.clipping_in, GL_QUERY_RESULT, &counts.clipping_in);
        glGetQueryObjectuiv(queries.clipping_out, GL_QUERY_RESULT, &counts.clipping_out);
        glGetQueryObjectuiv(queries.fragments, GL_QUERY_RESULT, &counts.fragments);
    }
    return counts;
}

static double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

static double Fastest(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

// The figures of the frames measured, the first left out where there are more:
// llvmpipe builds a program at its first draw
static PassTimes TimesOf(const std::vector<double>& update_ms, const std::vector<double>& draw_ms,
                         const std::vector<double>& update_gpu_ms, const std::vector<double>& draw_gpu_ms)
{
    auto after_first = [](const std::vector<double>& values) {
        return values.size() > 1 ? std::vector<double>(values.begin() + 1, values.end()) : values;
    };
    PassTimes times;
    times.update_ms = Median(after_first(update_ms));
    times.draw_ms = Median(after_first(draw_ms));
    times.update_gpu_ms = Median(after_first(update_gpu_ms));
    times.draw_gpu_ms = Median(after_first(draw_gpu_ms));
    times.update_fastest_ms = Fastest(after_first(update_ms));
    times.draw_fastest_ms = Fastest(after_first(draw_ms));
    return times;
}

static std::vector<double> Padded(std::vector<double> values)
{
    if (!values.empty())
        values.insert(values.begin(), values[0]);
    return values;
}

static bool IsLit(const unsigned char* pixel)
{
    return pixel[0] >= LIT_LEVEL || pixel[1] >= LIT_LEVEL || pixel[2] >= LIT_LEVEL;
}

static long long LitPixels(const std::vector<unsigned char>& picture)
{
    long long lit = 0;
    for (size_t at = 0; at + 3 <= picture.size(); at += 3)
        lit += IsLit(&picture[at]);
    return lit;
}

// A minimal set's frame beside some of the set's (the second, the third, every
// 20th and the last): run at the same moment, under the same load. It reads the
// set just written and writes the other, which the next frame writes again.
static const int MINIMAL_EVERY = 20;
// A cost is judged on three pairs of frames or more (four frames run): on a busy
// machine two pairs can both be slowed
static const size_t PAIRS_NEEDED = 3;

struct MinimalSet {
    GLuint update = 0;
    GLuint draw = 0;
    std::vector<double> update_ms, draw_ms, update_gpu_ms, draw_gpu_ms;
    // The set's frame over the minimal's beside it
    std::vector<double> update_ratios, draw_ratios;
};

static bool MinimalBeside(int frame, int frames)
{
    return frame >= 2 && (frame <= 3 || frame % MINIMAL_EVERY == 0 || frame == frames);
}

// One frame of the minimal set in place of the set's programs; warm_up: llvmpipe
// builds the programs at their first draw, and that frame is not counted
static void RunMinimalFrame(MinimalSet* minimal, const FrameQueries& queries, int frame_index, bool warm_up,
                            double set_update_ms, double set_draw_ms)
{
    if (minimal->update == 0 || minimal->draw == 0)
        return;
    GLuint set_update = ctrl_prog, set_draw = render_prog;
    ctrl_prog = minimal->update;
    render_prog = minimal->draw;
    // The checker's own small passes: the watchdog does not time them
    char update_label[1024], draw_label[1024];
    memcpy(update_label, update_doing, sizeof(update_label));
    memcpy(draw_label, draw_doing, sizeof(draw_label));
    update_doing[0] = 0;
    draw_doing[0] = 0;
    Clock::time_point draw_start;
    double update_time = 0;
    RenderCheckedFrame(frame_index, queries, &draw_start, &update_time);
    ReadDrawCounts(queries);
    double draw_time = MsBetween(draw_start, Clock::now());
    double update_gpu = queries.timer ? QueryMs(queries.update_time) : -1;
    double draw_gpu = queries.timer ? QueryMs(queries.draw_time) : -1;
    WatchdogDoing(nullptr);
    memcpy(update_doing, update_label, sizeof(update_doing));
    memcpy(draw_doing, draw_label, sizeof(draw_doing));
    ctrl_prog = set_update;
    render_prog = set_draw;
    if (warm_up)
        return;
    minimal->update_ms.push_back(update_time);
    minimal->draw_ms.push_back(draw_time);
    if (queries.timer) {
        minimal->update_gpu_ms.push_back(update_gpu);
        minimal->draw_gpu_ms.push_back(draw_gpu);
    }
    if (update_time > 0)
        minimal->update_ratios.push_back(set_update_ms / update_time);
    if (draw_time > 0)
        minimal->draw_ratios.push_back(set_draw_ms / draw_time);
}

static std::string ProgramFiles(const std::string& dir, int program)
{
    const SetProgram& files = SET_PROGRAMS[program];
    std::string listed;
    for (int file : {files.vertex, files.geometry, files.fragment})
        if (file != NO_FILE)
            listed += (listed.empty() ? "" : ", ") + PathInSet(dir, file);
    return listed;
}

void RunCheckedFrames(GlWindow* gl_window, const ShaderSetTexts& set, CheckSummary* summary, Findings* findings)
{
    const int frames = summary->frames_asked;
    StreamWatch watch;
    watch.moved.assign(PARTICLE_COUNT, false);
    // Frame 1 reads set 0 as seeded
    for (int stream = 0; stream < STREAM_COUNT; stream++)
        ReadStream(0, stream, &watch.previous[stream]);
    std::vector<unsigned char> picture(BACK_BUFFER_RGB_BYTES), before(BACK_BUFFER_RGB_BYTES);
    FrameQueries queries;
    StartQueries(&queries);
    std::vector<double> update_ms, draw_ms, update_gpu_ms, draw_gpu_ms;
    std::string update_files = ProgramFiles(summary->dir, PROGRAM_UPDATE);
    std::string draw_files = ProgramFiles(summary->dir, PROGRAM_RENDER);

    // Queries of their own, so that no count of the minimal set's can reach the set's
    FrameQueries minimal_queries;
    StartQueries(&minimal_queries);
    MinimalSet minimal;
    BuildMinimalSet(summary->build.has_geometry, &minimal.update, &minimal.draw);
    RunMinimalFrame(&minimal, minimal_queries, 1, true, 0, 0);

    // main's frames without F5, as zuna-snapshot runs them
    DrainMessageQueue();
    PrintCheckProgress(0, frames);
    int frame_index = 1;
    for (int frame = 1; frame <= frames; frame++) {
        if (ctrl_prog == 0) {
            BeginStdoutCapture();
            DeletePrograms();
            LoadPrograms();
            EndStdoutCapture();
        }
        snprintf(update_doing, sizeof(update_doing), "frame %d of %d, the update pass (%s)", frame, frames,
                 update_files.c_str());
        snprintf(draw_doing, sizeof(draw_doing), "frame %d of %d, the draw pass (%s)", frame, frames,
                 draw_files.c_str());
        Clock::time_point draw_start;
        double update_time = 0;
        RenderCheckedFrame(frame_index, queries, &draw_start, &update_time);
        DrawCounts counts = ReadDrawCounts(queries);
        double draw_time = MsBetween(draw_start, Clock::now());
        double update_gpu = queries.timer ? QueryMs(queries.update_time) : -1;
        double draw_gpu = queries.timer ? QueryMs(queries.draw_time) : -1;
        WatchdogDoing(nullptr);
        int written_set = frame_index % 2;
        frame_index = NextFrameIndex(frame_index);
        // The series' picture of each frame, read before presenting as the last one is
        std::vector<unsigned char> frame_picture;
        if (summary->series.wanted) {
            frame_picture.resize(BACK_BUFFER_RGB_BYTES);
            ReadBackBufferRgb(frame_picture.data());
        }
        // After presenting, the back buffer's content is undefined
        if (frame >= frames - 1) {
            picture.swap(before);
            ReadBackBufferRgb(picture.data());
        }
        gl_window->Present();
        DrainMessageQueue();
        if (frame % READ_BACK_EVERY == 0 || frame == frames)
            WatchStreams(written_set, frame, &watch);
        size_t minimal_measured = minimal.update_ms.size();
        if (MinimalBeside(frame, frames))
            RunMinimalFrame(&minimal, minimal_queries, frame_index, false, update_time, draw_time);
        {
            std::lock_guard<std::timed_mutex> lock(check_run_mutex);
            if (summary->series.wanted) {
                AddFrameToSeries(&summary->series, frame, frames, update_time, draw_time, LitPixels(frame_picture),
                                 frame_picture);
                if (minimal.update_ms.size() > minimal_measured)
                    AddMinimalFrameToSeries(&summary->series, frame, minimal.update_ms.back(), minimal.draw_ms.back());
                AddReadBacksToSeries(&summary->series, watch, frame_picture);
            }
            summary->primitives.push_back(counts.primitives);
            summary->last_draw = counts;
            update_ms.push_back(update_time);
            draw_ms.push_back(draw_time);
            if (queries.timer) {
                update_gpu_ms.push_back(update_gpu);
                draw_gpu_ms.push_back(draw_gpu);
            }
            summary->times = TimesOf(update_ms, draw_ms, update_gpu_ms, draw_gpu_ms);
            summary->frames_run = frame;
        }
        PrintCheckProgress(frame, frames);
        if (frame == 1)
            CheckGuardFirstFrameDone();
    }
    EndQueries(&queries);
    EndQueries(&minimal_queries);
    glDeleteProgram(minimal.update);
    glDeleteProgram(minimal.draw);

    int never_moved = 0;
    for (bool moved : watch.moved)
        never_moved += !moved;
    std::lock_guard<std::timed_mutex> lock(check_run_mutex);
    // The first frame of the minimal's is left out by TimesOf: put the warm-up's place back
    summary->minimal_times = TimesOf(Padded(minimal.update_ms), Padded(minimal.draw_ms), Padded(minimal.update_gpu_ms),
                                     Padded(minimal.draw_gpu_ms));
    summary->update_over_minimal = Median(minimal.update_ratios);
    summary->draw_over_minimal = Median(minimal.draw_ratios);
    bool enough = minimal.update_ratios.size() >= PAIRS_NEEDED;
    summary->update_over_minimal_least = enough ? Fastest(minimal.update_ratios) : -1;
    summary->draw_over_minimal_least = enough ? Fastest(minimal.draw_ratios) : -1;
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
    summary->lit_pixels = lit;
    summary->lit_share = (double)lit / PIXELS;
    summary->changed_share = frames >= 2 ? (double)changed / PIXELS : -1;
    ReportFrameFindings(*summary, set, watch, findings);
}
