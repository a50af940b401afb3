#include "app/check/check_costs.h"

#include <stdio.h>

#include <string>

#include "app/glsl_text.h"
#include "app/program_queries.h"
#include "gl/gl_defs.h"
#include "particles/particle_buffers.h"

// A pass this many times the minimal set's run beside it in every pair, and this
// much more, is far dearer: on llvmpipe the gallery's passes are at most 1.7 times
// the minimal's (medians), a geometry stage of quads with max_vertices 1,024 3.4
// to 4.5 times, a 1,000-pass loop in the update 7 to 13 times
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

static void AttachStage(GLuint program, GLenum type, const char* text)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, NULL);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
}

static GLuint Linked(GLuint program)
{
    glLinkProgram(program);
    if (ProgramLinked(program))
        return program;
    glDeleteProgram(program);
    return 0;
}

void BuildMinimalSet(bool with_geometry, GLuint* update, GLuint* draw)
{
    *update = glCreateProgram();
    AttachStage(*update, GL_VERTEX_SHADER, MINIMAL_UPDATE);
    glTransformFeedbackVaryings(*update, CAPTURE_COUNT, CAPTURE_NAMES, GL_SEPARATE_ATTRIBS);
    *update = Linked(*update);
    *draw = glCreateProgram();
    AttachStage(*draw, GL_VERTEX_SHADER, MINIMAL_VERTEX);
    if (with_geometry)
        AttachStage(*draw, GL_GEOMETRY_SHADER, MINIMAL_GEOMETRY);
    AttachStage(*draw, GL_FRAGMENT_SHADER, MINIMAL_FRAGMENT);
    *draw = Linked(*draw);
}

static std::string Ms(double ms)
{
    char text[32];
    snprintf(text, sizeof(text), "%.1f ms", ms);
    return text;
}

static std::string Times(double ratio)
{
    char text[32];
    snprintf(text, sizeof(text), "%.1f", ratio);
    return text;
}

static bool Dearer(double ratio, double ms, double minimal_ms)
{
    return ratio > DEARER && ms > 0 && minimal_ms > 0 && ms > minimal_ms + DEARER_BY_MS;
}

void ReportCosts(const CheckSummary& summary, const ShaderSetTexts& set, Findings* findings)
{
    // Each of the set's frames against the minimal's run beside it, under the same load,
    // every pair of them over the limit
    const PassTimes& times = summary.times;
    const PassTimes& minimal = summary.minimal_times;
    if (summary.frames_run < MEASURED_FRAMES_NEEDED)
        return;
    if (Dearer(summary.update_over_minimal_least, times.update_ms, minimal.update_ms))
        AddFinding(findings, PathInSet(summary.dir, FILE_UPDATE_VERTEX), NO_LINE, NO_LINE, "warning",
                   "the update takes " + Ms(times.update_ms) + " a frame, at least " +
                       Times(summary.update_over_minimal_least) + " times a minimal update's (nextpos = pos, ...) run beside it on this driver, " +
                       Ms(minimal.update_ms));
    if (Dearer(summary.draw_over_minimal_least, times.draw_ms, minimal.draw_ms)) {
        std::string figures = "the draw takes " + Ms(times.draw_ms) + " a frame, at least " +
                              Times(summary.draw_over_minimal_least) + " times a minimal draw's of one point a particle run beside it on this driver, " +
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
