#include "app/live/live_trace.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "gl/gl_window.h"
#include "gl/gl_work.h"
#include "particles/particle_passes.h"
#include "particles/particle_states.h"
#include "shaders/program_builder.h"
#include "sets/findings.h"

// The draw's names for the three streams
static const char* const STREAM_LABELS[STREAM_COUNT] = {"pos", "acc", "state"};

void PrintTrace(const LiveTrace& trace, int frame, int set, bool again)
{
    if (trace.particle == NO_PARTICLE)
        return;
    uint32_t bits[STREAM_COUNT][PARTICLE_WORDS];
    ReadParticle(set, trace.particle, bits);
    std::string line = "trace: frame " + std::to_string(frame) + ", particle " + std::to_string(trace.particle) + ":";
    for (int stream = 0; stream < STREAM_COUNT; stream++) {
        char text[64];
        // Nine significant digits give any float back exactly; the bits say NaNs apart
        line += stream == 0 ? " " : ", ";
        line += STREAM_LABELS[stream];
        for (int component = 0; component < 4; component++) {
            line += ' ';
            line += FloatText(bits[stream][component]);
        }
        snprintf(text, sizeof(text), " [%08x %08x %08x %08x]", bits[stream][0], bits[stream][1], bits[stream][2],
                 bits[stream][3]);
        line += text;
    }
    printf("%s%s\n", line.c_str(), again ? " (again)" : "");
}

std::string TraceTitle(const LiveTrace& trace)
{
    return trace.particle == NO_PARTICLE ? "" : "tracing particle " + std::to_string(trace.particle);
}

// Half the cross's arms, and their width, in pixels
static const int MARK_REACH = 12;
static const int MARK_WIDTH = 2;

GLuint BuildPlaceProgram(const SetTexts& texts)
{
    const char* text = texts.Text(FILE_RENDER_VERTEX);
    if (text == NULL)
        return 0;
    const StageText stage = {GL_VERTEX_SHADER, text, FILE_RENDER_VERTEX};
    const char* const captures[] = {"gl_Position"};
    return BuildProgramFromTexts(&stage, 1, captures, 1, GL_WORK_OWN);
}

bool PreparePlace(LiveTrace* trace, LiveBuild* build)
{
    if (build->place_program != 0)
        return true;
    if (build->place_failed)
        return false;
    build->place_program = BuildPlaceProgram(build->texts);
    if (build->place_program == 0) {
        build->place_failed = true;
        return false;
    }
    if (trace->place_buffer == 0) {
        glGenBuffers(1, &trace->place_buffer);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, trace->place_buffer);
        glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, (GLsizeiptr)PARTICLE_COUNT * 16, NULL, GL_STREAM_DRAW);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    }
    // Run once on one particle, as a build's programs are: the driver finishes
    // compiling it there, and not in the first mark, inside a frame's draw
    RunParticleUpdate({.program = build->place_program,
                       .captures = &trace->place_buffer,
                       .capture_count = 1,
                       .count = 1,
                       .work = GL_WORK_FIRST_RUN,
                       .work_item = PROGRAM_RENDER});
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    return true;
}

// Clip positions of particles first .. first + count - 1 of `set`, as the draw's
// vertex stage gives them: that stage of the frame's draw, run as an update
static void Place(const LiveTrace& trace, const LiveBuild& build, int set, int first, int count, float* clip)
{
    RunParticleUpdate({.program = build.place_program,
                       .source_set = set,
                       .captures = &trace.place_buffer,
                       .capture_count = 1,
                       .first = first,
                       .count = count,
                       .work = GL_WORK_DRAW_PASS});
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, trace.place_buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)count * 16, clip);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The window pixel (from the top left) a clip position is drawn at; false off screen
static bool OnScreen(const float* clip, double* x, double* y)
{
    float w = clip[3];
    // Both tests are negated so that a NaN fails them too. With w = 2 and x = y = 1, the pixel is
    // 0.75 of the width across and 0.25 of the height down.
    if (!(w > 0) || !(clip[0] >= -w && clip[0] <= w && clip[1] >= -w && clip[1] <= w))
        return false;
    *x = (clip[0] / w * 0.5 + 0.5) * window_width;
    *y = (0.5 - clip[1] / w * 0.5) * window_height;
    return true;
}

void PickParticle(LiveTrace* trace, LiveBuild* build, int x, int y, int frame, int set)
{
    // A click tries again
    build->place_failed = false;
    if (!PreparePlace(trace, build)) {
        printf("click: rendervs.fx does not build alone, so no particle can be picked\n");
        return;
    }
    std::vector<float> clip((size_t)PARTICLE_COUNT * 4);
    Place(*trace, *build, set, 0, PARTICLE_COUNT, clip.data());
    int nearest = NO_PARTICLE;
    double nearest_distance = 0, nearest_x = 0, nearest_y = 0;
    for (int particle = 0; particle < PARTICLE_COUNT; particle++) {
        double px, py;
        if (!OnScreen(&clip[(size_t)particle * 4], &px, &py))
            continue;
        double distance = (px - x) * (px - x) + (py - y) * (py - y);
        if (nearest == NO_PARTICLE || distance < nearest_distance) {
            nearest = particle;
            nearest_distance = distance;
            nearest_x = px;
            nearest_y = py;
        }
    }
    if (nearest == NO_PARTICLE) {
        printf("click at (%d, %d): no particle is on screen\n", x, y);
        return;
    }
    // A click far from every particle is on none: the nearest is said, not traced
    double away = sqrt(nearest_distance);
    if (away > PICK_WITHIN_PIXELS) {
        printf("click at (%d, %d): no particle is drawn within %d px; the nearest, particle %d, is %.0f px away at "
               "(%.1f, %.1f), so none is picked\n",
               x, y, PICK_WITHIN_PIXELS, nearest, away, nearest_x, nearest_y);
        return;
    }
    trace->particle = nearest;
    printf("click at (%d, %d): particle %d, drawn at (%.1f, %.1f), %.1f px away, traced\n", x, y, nearest, nearest_x,
           nearest_y, away);
    PrintTrace(*trace, frame, set, false);
}

void MarkParticle(LiveTrace* trace, const LiveBuild& build, int set)
{
    // Made before the frame, or it did not build
    if (trace->particle == NO_PARTICLE || build.place_program == 0 || trace->place_buffer == 0)
        return;
    float clip[4];
    Place(*trace, build, set, trace->particle, 1, clip);
    double x, y;
    if (!OnScreen(clip, &x, &y))
        return;
    // Two bars cleared in white: GL counts rows from the bottom
    int column = (int)x, row = window_height - 1 - (int)y;
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glScissor(column - MARK_REACH, row - MARK_WIDTH / 2, 2 * MARK_REACH + 1, MARK_WIDTH);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(column - MARK_WIDTH / 2, row - MARK_REACH, MARK_WIDTH, 2 * MARK_REACH + 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void EndTrace(LiveTrace* trace)
{
    if (trace->place_buffer != 0)
        glDeleteBuffers(1, &trace->place_buffer);
    trace->place_buffer = 0;
}
