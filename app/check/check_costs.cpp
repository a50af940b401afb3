#include "app/check/check_costs.h"

#include <stdio.h>

#include <algorithm>
#include <string>

#include "gl/gl_defs.h"
#include "gl/gl_work.h"
#include "particles/particle_buffers.h"
#include "sets/glsl_text.h"

// A pass whose median is this many times the minimal set's median, and this much
// more, is far dearer: on llvmpipe the gallery's passes are at most 1.7 times the
// minimal's, a geometry stage of quads with max_vertices 1,024 3.4 to 4.5 times, a
// 1,000-pass loop in the update 7 to 13 times
static const double DEARER = 2.5;
static const double DEARER_BY_MS = 20.0;
// Frame 1 builds, so the figures need three frames after it
static const int MEASURED_FRAMES_NEEDED = 4;

static const char MINIMAL_UPDATE[] =
    "#version 330\n"
    "layout(location = 0) in vec4 pos;\nlayout(location = 1) in vec4 acc;\nlayout(location = 2) in vec4 state;\n"
    "out vec4 nextpos;\nout vec4 nextacc;\nout vec4 nextstate;\n"
    "void main() { nextpos = pos; nextacc = acc; nextstate = state; }\n";
// Each particle a pixel of a 1024 x 1024 grid over the screen, wherever the set puts it
static const char MINIMAL_VERTEX[] =
    "#version 330\nlayout(location = 0) in vec4 pos;\n"
    "void main() { vec2 cell = vec2(gl_VertexID % 1024, gl_VertexID / 1024) / 512.0 - 1.0;\n"
    "    gl_Position = vec4(cell + 0.0 * pos.xy, 0.0, 1.0); }\n";
static const char MINIMAL_GEOMETRY[] = "#version 330\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                                       "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n";
static const char MINIMAL_FRAGMENT[] =
    "#version 330\nout vec4 colour;\nvoid main() { colour = vec4(0.4, 0.7, 1.0, 1.0); }\n";

// A minimal set's frame beside some of the set's (the second, the third, every
// 20th and the last): run at the same moment, under the same load. It reads the
// set just written and writes the other, which the next frame writes again.
static const int MINIMAL_EVERY = 20;
// A cost is judged on three of the minimal set's frames or more (four frames run):
// on a busy machine two can both be slowed
static const size_t MINIMAL_FRAMES_NEEDED = 3;

// The minimal set's two programs (an identity update; one point a particle in one
// colour, through a geometry stage of one point where the set has one); 0 for one
// that did not build. They are the checker's own: no file of the set's is compiled
// or linked here.
static SetPrograms BuildMinimalSet(bool with_geometry)
{
    SetPrograms programs;
    const StageText update[] = {{GL_VERTEX_SHADER, MINIMAL_UPDATE, GL_WORK_OWN}};
    programs.update = BuildProgramFromTexts(update, 1, CAPTURE_NAMES, CAPTURE_COUNT, GL_WORK_OWN);
    std::vector<StageText> draw = {{GL_VERTEX_SHADER, MINIMAL_VERTEX, GL_WORK_OWN}};
    if (with_geometry)
        draw.push_back({GL_GEOMETRY_SHADER, MINIMAL_GEOMETRY, GL_WORK_OWN});
    draw.push_back({GL_FRAGMENT_SHADER, MINIMAL_FRAGMENT, GL_WORK_OWN});
    programs.draw = BuildProgramFromTexts(draw.data(), (int)draw.size(), nullptr, 0, GL_WORK_OWN);
    return programs;
}

static double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

PassTimes TimesOf(const FrameTimes& frames)
{
    auto after_first = [](const std::vector<double>& values) {
        return values.size() > 1 ? std::vector<double>(values.begin() + 1, values.end()) : values;
    };
    PassTimes times;
    times.update_ms = Median(after_first(frames.update_ms));
    times.draw_ms = Median(after_first(frames.draw_ms));
    times.update_gpu_ms = Median(after_first(frames.update_gpu_ms));
    times.draw_gpu_ms = Median(after_first(frames.draw_gpu_ms));
    return times;
}

void AddFrameTimes(FrameTimes* times, const QueriedFrame& frame, bool timer)
{
    times->update_ms.push_back(frame.update_ms);
    times->draw_ms.push_back(frame.draw_ms);
    if (timer) {
        times->update_gpu_ms.push_back(frame.update_gpu_ms);
        times->draw_gpu_ms.push_back(frame.draw_gpu_ms);
    }
}

bool MinimalBeside(int frame, int frames)
{
    return frame >= 2 && (frame <= 3 || frame % MINIMAL_EVERY == 0 || frame == frames);
}

// One frame of the minimal set's; warm_up: llvmpipe builds the programs at their
// first draw, and that frame is not counted
static void RunMinimalFrame(MinimalSet* minimal, int frame_index, bool warm_up, const QueriedFrame* beside)
{
    if (minimal->programs.update == 0 || minimal->programs.draw == 0)
        return;
    // Its passes are the checker's own: not the set's frame, and not timed by the watchdog
    SayGlFrame(GL_WORK_OWN);
    QueriedFrame frame = RunQueriedFrame(minimal->programs, frame_index, minimal->queries, nullptr, nullptr);
    if (warm_up)
        return;
    AddFrameTimes(&minimal->times, frame, minimal->queries.timer);
    if (frame.update_ms > 0)
        minimal->update_pairs.push_back(beside->update_ms / frame.update_ms);
    if (frame.draw_ms > 0)
        minimal->draw_pairs.push_back(beside->draw_ms / frame.draw_ms);
}

void StartMinimalSet(MinimalSet* minimal, bool with_geometry)
{
    // Queries of their own, so that no count of the minimal set's can reach the set's
    StartQueries(&minimal->queries);
    minimal->programs = BuildMinimalSet(with_geometry);
    RunMinimalFrame(minimal, 1, true, nullptr);
}

void RunMinimalBeside(MinimalSet* minimal, int frame_index, const QueriedFrame& beside)
{
    RunMinimalFrame(minimal, frame_index, false, &beside);
}

// The least of the pairs once a quarter of them (rounded down) are left out: three
// quarters of them are at least this
static double LeastOfMost(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 4];
}

double OverMinimal(double set_ms, double minimal_ms, bool enough)
{
    return enough && set_ms >= 0 && minimal_ms > 0 ? set_ms / minimal_ms : -1;
}

void EndMinimalSet(MinimalSet* minimal, CheckSummary* summary)
{
    EndQueries(&minimal->queries);
    DeleteSetPrograms(minimal->programs);
    // The warm-up frame is left out by TimesOf: its place is put back
    FrameTimes padded = minimal->times;
    for (std::vector<double>* values :
         {&padded.update_ms, &padded.draw_ms, &padded.update_gpu_ms, &padded.draw_gpu_ms})
        if (!values->empty())
            values->insert(values->begin(), values->front());
    summary->minimal_times = TimesOf(padded);
    // The ratios of the medians printed beside them; judged only where there are enough frames
    summary->update_over_minimal = OverMinimal(summary->times.update_ms, summary->minimal_times.update_ms, true);
    summary->draw_over_minimal = OverMinimal(summary->times.draw_ms, summary->minimal_times.draw_ms, true);
    summary->costs_judged = minimal->times.update_ms.size() >= MINIMAL_FRAMES_NEEDED &&
                            minimal->update_pairs.size() >= MINIMAL_FRAMES_NEEDED;
    // NOTE: the suite runs as many checks as cores, and under that load a median alone
    // gave false warnings (the gallery's ink at 2.6 times): three quarters of the pairs
    // must be dearer too, not every one, so one minimal frame slowed hides nothing
    summary->update_pairs_most_least = LeastOfMost(minimal->update_pairs);
    summary->draw_pairs_most_least = LeastOfMost(minimal->draw_pairs);
}

// "12.3 ms", or a ratio's "2.6" with no unit
static std::string OneDecimal(double value, const char* unit = "")
{
    char text[32];
    snprintf(text, sizeof(text), "%.1f%s", value, unit);
    return text;
}

static std::string Ms(double ms)
{
    return OneDecimal(ms, " ms");
}

static bool Dearer(double ratio, double pairs_most_least, double ms, double minimal_ms)
{
    return ratio > DEARER && pairs_most_least > DEARER && ms > 0 && minimal_ms > 0 &&
           ms > minimal_ms + DEARER_BY_MS;
}

void ReportCosts(const CheckSummary& summary, const ShaderSetTexts& set, Findings* findings)
{
    // The set's median against the minimal set's, run beside it under the same load
    const PassTimes& times = summary.times;
    const PassTimes& minimal = summary.minimal_times;
    if (summary.frames_run < MEASURED_FRAMES_NEEDED || !summary.costs_judged)
        return;
    if (Dearer(summary.update_over_minimal, summary.update_pairs_most_least, times.update_ms, minimal.update_ms))
        AddFinding(findings, PathInSet(summary.dir, FILE_UPDATE_VERTEX), NO_LINE, NO_LINE, "warning",
                   "the update takes " + Ms(times.update_ms) + " a frame (median), " +
                       OneDecimal(summary.update_over_minimal) +
                       " times a minimal update's (nextpos = pos, ...) run beside it on this driver, " +
                       Ms(minimal.update_ms));
    if (Dearer(summary.draw_over_minimal, summary.draw_pairs_most_least, times.draw_ms, minimal.draw_ms)) {
        std::string figures = "the draw takes " + Ms(times.draw_ms) + " a frame (median), " +
                              OneDecimal(summary.draw_over_minimal) +
                              " times a minimal draw's of one point a particle run beside it on this driver, " +
                              Ms(minimal.draw_ms);
        if (summary.build.has_geometry) {
            Declaration max_line = FindDeclaration(set.Text(FILE_RENDER_GEOMETRY), "layout", "max_vertices");
            char emitted[64];
            snprintf(emitted, sizeof(emitted), "%.2f",
                     summary.primitives.empty() ? 0.0 : (double)summary.primitives.back() / PARTICLE_COUNT);
            AddFinding(findings, PathInSet(summary.dir, FILE_RENDER_GEOMETRY), max_line.line, max_line.column,
                       "warning",
                       figures + ": the geometry stage may emit " + Grouped(summary.build.max_vertices) +
                           " vertices a point (max_vertices) and emits " + emitted + " primitives a point");
        } else {
            AddFinding(findings, PathInSet(summary.dir, FILE_RENDER_FRAGMENT), NO_LINE, NO_LINE, "warning", figures);
        }
    }
}
