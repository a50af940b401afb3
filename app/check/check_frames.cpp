#include "app/check/check_frames.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/check/check_costs.h"
#include "app/check/check_guard.h"
#include "app/companion_gl.h"
#include "app/frame_watchdog.h"
#include "app/glsl_text.h"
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
// Lit but nearly empty below this share: a set meant to be watched lights more
// than a thousandth of the screen (the gallery's least lights over 1 %)
static const double NEARLY_EMPTY_SHARE = 0.002;
// Mostly off-screen when fewer than this share of the primitives survive clipping
static const double ON_SCREEN_SHARE = 0.1;
// The particles sit in a few pixels when their positions spread over less than
// this in every axis: a thousandth of the shipped set's galaxy
static const float FEW_PIXELS_SPREAD = 0.003f;
// and when the fragments written are this many a lit pixel and more
static const unsigned FRAGMENTS_A_LIT_PIXEL = 100;
// Growth without bound: a largest magnitude that grows by at least this factor a
// frame over this many read-backs running, and to this many times its first
static const double GROWTH_A_FRAME = 1.05;
static const int GROWTH_READ_BACKS = 3;
static const double GROWTH_OVERALL = 1000.0;
// Converging to one value: a spread that shrinks to this share of its first
static const double CONVERGED_SHARE = 1e-4;
static const double FLOAT_MAX = 3.4028235e38;
static_assert(CAPTURE_COUNT == STREAM_COUNT, "one capture a stream");
static const int FLOATS_A_PARTICLE = 4;
static const size_t STREAM_BYTES = (size_t)PARTICLE_COUNT * FLOATS_A_PARTICLE * sizeof(float);
static const int PIXELS = window_width * window_height;

// What the read-backs have seen so far
// A read-back's figures of one stream, its finite values only
struct StreamFigures {
    int frame = 0;
    double largest = 0;
    float least[4] = {};
    float most[4] = {};
    bool any_finite = false;
};

struct StreamWatch {
    std::vector<StreamFigures> history[STREAM_COUNT];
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
        StreamFigures figures;
        figures.frame = frame;
        for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
            figures.least[component] = FLOAT_MAX;
            figures.most[component] = -FLOAT_MAX;
        }
        for (int particle = 0; particle < PARTICLE_COUNT; particle++) {
            const uint32_t* value = now + particle * FLOATS_A_PARTICLE;
            const uint32_t* was = before + particle * FLOATS_A_PARTICLE;
            bool finite = true;
            for (int component = 0; component < FLOATS_A_PARTICLE; component++) {
                if (!IsFinite(value[component])) {
                    finite = false;
                    continue;
                }
                float number;
                memcpy(&number, &value[component], sizeof(number));
                figures.least[component] = number < figures.least[component] ? number : figures.least[component];
                figures.most[component] = number > figures.most[component] ? number : figures.most[component];
            }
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
            double larger = fabs(figures.least[component]) > fabs(figures.most[component]) ? fabs(figures.least[component])
                                                                                            : fabs(figures.most[component]);
            figures.largest = larger > figures.largest ? larger : figures.largest;
        }
        watch->history[stream].push_back(figures);
        watch->bad_now[stream] = bad;
        if (bad > 0 && watch->first_bad_frame[stream] == 0) {
            watch->first_bad_frame[stream] = frame;
            watch->bad_then[stream] = bad;
        }
        watch->previous[stream].swap(watch->current);
    }
}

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

static std::string Figure(double value)
{
    char text[32];
    snprintf(text, sizeof(text), fabs(value) >= 1e5 || (value != 0 && fabs(value) < 1e-3) ? "%.3g" : "%.4g", value);
    return text;
}

// The text's lines, each without its "//" comment
static std::vector<std::string> CodeLines(const char* text)
{
    std::vector<std::string> lines;
    for (const char* start = text; start != NULL;) {
        const char* end = strchr(start, '\n');
        std::string line = end == NULL ? std::string(start) : std::string(start, end - start);
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        lines.push_back(line);
        start = end == NULL ? NULL : end + 1;
    }
    return lines;
}

// The first line of the text that holds word, as a finding's line and column
static Declaration LineWith(const char* text, const std::string& word)
{
    Declaration found;
    std::vector<std::string> lines = CodeLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        size_t at = FindWord(lines[i], word);
        if (at != std::string::npos) {
            found.line = (int)i + 1;
            found.column = (int)at + 1;
            return found;
        }
    }
    return found;
}

// The stage whose gl_Position the clipper gets: the geometry stage's, unless it
// passes on the vertex stage's (gl_in[...].gl_Position)
static void PositionWriter(const ShaderSetTexts& set, bool has_geometry, int* file, Declaration* where)
{
    *file = FILE_RENDER_VERTEX;
    if (has_geometry) {
        Declaration line = LineWith(set.Text(FILE_RENDER_GEOMETRY), "gl_Position");
        std::string source = SourceLine(set.Text(FILE_RENDER_GEOMETRY), line.line);
        if (line.line != NO_LINE && FindWord(source, "gl_in") == std::string::npos) {
            *file = FILE_RENDER_GEOMETRY;
            *where = line;
            return;
        }
    }
    *where = LineWith(set.Text(FILE_RENDER_VERTEX), "gl_Position");
}

// Where the fragment stage writes its colour: the first assignment to its vec4
// out, else its declaration; before holds the out's name
static Declaration ColourWritten(const char* text)
{
    static const std::regex OUTPUT(R"(\bout\s+vec4\s+(\w+)\s*;)");
    Declaration found;
    std::vector<std::string> lines = CodeLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch match;
        if (!std::regex_search(lines[i], match, OUTPUT))
            continue;
        found.before = match[1].str();
        found.line = (int)i + 1;
        found.column = (int)match.position(1) + 1;
        for (size_t next = i + 1; next < lines.size(); next++) {
            size_t at = FindWord(lines[next], found.before);
            size_t equals = at == std::string::npos ? at : lines[next].find('=', at);
            if (equals != std::string::npos && lines[next].compare(equals, 2, "==") != 0) {
                found.line = (int)next + 1;
                found.column = (int)at + 1;
                break;
            }
        }
        return found;
    }
    return found;
}

static std::string Spread(const StreamFigures& figures)
{
    return Figure(figures.most[0] - figures.least[0]) + " in x, " + Figure(figures.most[1] - figures.least[1]) +
           " in y, " + Figure(figures.most[2] - figures.least[2]) + " in z";
}

static float LargestSpread(const StreamFigures& figures)
{
    float largest = 0;
    for (int component = 0; component < 3; component++) {
        float spread = figures.most[component] - figures.least[component];
        largest = spread > largest ? spread : largest;
    }
    return largest;
}

// Why the picture is black, by what the draw's stages passed on
static void ReportBlackPicture(const CheckSummary& summary, const ShaderSetTexts& set, const StreamWatch& watch,
                               Findings* findings)
{
    const DrawCounts& counts = summary.last_draw;
    int frames = summary.frames_run;
    std::string black = "the picture at frame " + std::to_string(frames) + " is black: " + Grouped(summary.lit_pixels) +
                        " of " + Grouped(PIXELS) + " pixels lit";
    std::string drawn = Grouped(counts.primitives) + " primitives drawn";
    if (counts.primitives == 0) {
        AddFinding(findings, summary.dir, NO_LINE, NO_LINE, "error", black + ": the draw emitted no primitive");
        return;
    }
    std::string fragment_path = PathInSet(summary.dir, FILE_RENDER_FRAGMENT);
    if (counts.statistics && counts.clipping_in > 0 && counts.clipping_out == 0) {
        int file = FILE_RENDER_VERTEX;
        Declaration where;
        PositionWriter(set, summary.build.has_geometry, &file, &where);
        AddFinding(findings, PathInSet(summary.dir, file), where.line, where.column, "error",
                   black + ": every one of the " + Grouped(counts.clipping_in) +
                       " primitives is clipped, so none reaches the rasterizer; " + SET_FILE_NAMES[file] +
                       " writes gl_Position: look at its w (above 0) and its z range (within -w to w), and x and y " +
                       "within -w to w");
        return;
    }
    if (counts.samples_passed == 0) {
        Declaration discard = LineWith(set.Text(FILE_RENDER_FRAGMENT), "discard");
        if (counts.statistics)
            AddFinding(findings, fragment_path, discard.line, discard.column, "error",
                       black + ": " + Grouped(counts.clipping_out) + " primitives reach the rasterizer and " +
                           Grouped(counts.fragments) + " fragments run, but renderfs.fx writes none" +
                           (discard.line != NO_LINE ? ": its discard takes every fragment" : ""));
        else
            AddFinding(findings, fragment_path, discard.line, discard.column, "error",
                       black + ": " + drawn + ", and no fragment written: every primitive is clipped (look at the w " +
                           "and z of gl_Position) or renderfs.fx discards every fragment");
        return;
    }
    // Many fragments written into a few lit pixels: the particles are drawn on top of each other
    const StreamFigures* positions =
        watch.history[STREAM_POS].empty() ? nullptr : &watch.history[STREAM_POS].back();
    if (summary.lit_pixels > 0 && counts.samples_passed > FRAGMENTS_A_LIT_PIXEL * summary.lit_pixels) {
        std::string few = black + ", with " + Grouped(counts.samples_passed) + " fragments written: the particles sit in " +
                          "a few pixels; ";
        if (positions != nullptr && positions->any_finite && LargestSpread(*positions) < FEW_PIXELS_SPREAD) {
            AddFinding(findings, PathInSet(summary.dir, FILE_UPDATE_VERTEX), NO_LINE, NO_LINE, "error",
                       few + "nextpos spreads over " + Spread(*positions) + " across the " + Grouped(PARTICLE_COUNT) +
                           " particles at frame " + std::to_string(positions->frame));
        } else {
            int file = FILE_RENDER_VERTEX;
            Declaration where;
            PositionWriter(set, summary.build.has_geometry, &file, &where);
            AddFinding(findings, PathInSet(summary.dir, file), where.line, where.column, "error",
                       few + "nextpos spreads over " +
                           (positions != nullptr && positions->any_finite ? Spread(*positions) : std::string("?")) +
                           ", and the gl_Position " + SET_FILE_NAMES[file] + " writes puts them together");
        }
        return;
    }
    Declaration colour = ColourWritten(set.Text(FILE_RENDER_FRAGMENT));
    AddFinding(findings, fragment_path, colour.line, colour.column, "error",
               black + ": renderfs.fx writes " + Grouped(counts.samples_passed) + " fragments, and they are black: " +
                   "look at the colour it writes" + (colour.before.empty() ? "" : " (" + colour.before + ")"));
}

// A lit picture with little on it
static void ReportSparsePicture(const CheckSummary& summary, Findings* findings)
{
    const DrawCounts& counts = summary.last_draw;
    std::string figures = Grouped(summary.lit_pixels) + " of " + Grouped(PIXELS) + " pixels lit, from " +
                          Grouped(counts.primitives) + " primitives drawn";
    if (counts.statistics)
        figures += ", " + Grouped(counts.clipping_out) + " of " + Grouped(counts.clipping_in) + " on screen";
    std::string at = "the picture at frame " + std::to_string(summary.frames_run);
    if (counts.statistics && counts.clipping_in > 0 && counts.clipping_out < ON_SCREEN_SHARE * counts.clipping_in)
        AddFinding(findings, summary.dir, NO_LINE, NO_LINE, "warning", at + " is mostly off-screen: " + figures);
    else if (summary.lit_share < NEARLY_EMPTY_SHARE)
        AddFinding(findings, summary.dir, NO_LINE, NO_LINE, "warning", at + " is nearly empty: " + figures);
}

// Growth without bound, and convergence to one value, over the read-backs
static void ReportTrends(const CheckSummary& summary, const StreamWatch& watch, Findings* findings)
{
    std::string update = PathInSet(summary.dir, FILE_UPDATE_VERTEX);
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        const std::vector<StreamFigures>& history = watch.history[stream];
        int running = 0;
        for (size_t i = 1; i < history.size(); i++) {
            const StreamFigures& was = history[i - 1];
            const StreamFigures& now = history[i];
            int frames = now.frame - was.frame;
            double factor = was.largest > 0 && now.any_finite && frames > 0
                                ? pow(now.largest / was.largest, 1.0 / frames)
                                : 0;
            running = factor >= GROWTH_A_FRAME ? running + 1 : 0;
            if (running >= GROWTH_READ_BACKS && now.largest >= GROWTH_OVERALL * history[0].largest) {
                double overflow = now.frame + log(FLOAT_MAX / now.largest) / log(factor);
                AddFinding(findings, update, NO_LINE, NO_LINE, "warning",
                           std::string(CAPTURE_NAMES[stream]) + " grows without bound: its largest magnitude is " +
                               Figure(history[0].largest) + " at frame " + std::to_string(history[0].frame) + " and " +
                               Figure(now.largest) + " at frame " + std::to_string(now.frame) + ", \u00D7" +
                               Figure(factor) + " a frame; at that rate it passes the float range at frame " +
                               std::to_string((long long)overflow));
                break;
            }
        }
    }
    const std::vector<StreamFigures>& positions = watch.history[STREAM_POS];
    if (positions.size() >= 2 && positions.back().any_finite && positions[0].any_finite) {
        float first = LargestSpread(positions[0]), last = LargestSpread(positions.back());
        if (first > 0 && last <= CONVERGED_SHARE * first)
            AddFinding(findings, update, NO_LINE, NO_LINE, "warning",
                       "every particle converges to one position: nextpos spreads over " + Spread(positions[0]) +
                           " at frame " + std::to_string(positions[0].frame) + " and " + Spread(positions.back()) +
                           " at frame " + std::to_string(positions.back().frame));
    }
}

static void ReportFindings(const CheckSummary& summary, const ShaderSetTexts& set, const StreamWatch& watch,
                           Findings* findings)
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
    ReportTrends(summary, watch, findings);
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

    if (summary.lit_share < BLACK_SHARE)
        ReportBlackPicture(summary, set, watch, findings);
    else if (summary.changed_share >= 0 && summary.changed_share <= STILL_SHARE)
        AddFinding(findings, summary.dir, NO_LINE, NO_LINE, "warning",
                   "the picture does not change: frame " + std::to_string(frames) + " is frame " +
                       std::to_string(frames - 1) + " pixel for pixel");
    if (summary.lit_share >= BLACK_SHARE)
        ReportSparsePicture(summary, findings);
    ReportCosts(summary, set, findings);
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
        // After presenting, the back buffer's content is undefined
        if (frame >= frames - 1) {
            picture.swap(before);
            ReadBackBufferRgb(picture.data());
        }
        gl_window->Present();
        DrainMessageQueue();
        if (frame % READ_BACK_EVERY == 0 || frame == frames)
            WatchStreams(written_set, frame, &watch);
        if (MinimalBeside(frame, frames))
            RunMinimalFrame(&minimal, minimal_queries, frame_index, false, update_time, draw_time);
        {
            std::lock_guard<std::timed_mutex> lock(check_run_mutex);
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
    ReportFindings(*summary, set, watch, findings);
}
