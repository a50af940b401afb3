#include "particles/particle_passes.h"

#include <stdint.h>

#include "gl/gl_window.h"
#include "gl/gl_work.h"
#include "shaders/program_builder.h"

GLuint tf_query = 0;

// The draw pass reads the streams and captures nothing.
static const int NO_CAPTURE = -1;

void RenderFrame(int frame_index)
{
    FrameSets sets = SetsOfFrame(frame_index);
    SayGlFrame(frame_index);
    ClearFrame();
    RunSimulationPass(ctrl_prog, sets);
    RunDrawPass(render_prog, sets.destination);
}

void ClearFrame()
{
    glViewport(0, 0, window_width, window_height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Stream i of `set` becomes vertex attribute i, and with a capture set, its buffer
// of stream i takes transform-feedback output i.
static void EnableStreams(int set, int capture_set)
{
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glEnableVertexAttribArray(stream);
        glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
        glVertexAttribPointer(stream, 4, GL_FLOAT, GL_FALSE, 0, NULL);
        if (capture_set != NO_CAPTURE)
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, particle_buffers[capture_set][stream]);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

static void DisableStreams()
{
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glDisableVertexAttribArray(stream);
}

void RunSimulationPass(GLuint program, FrameSets sets)
{
    SayGlWork(GL_WORK_UPDATE_PASS, 0);
    glUseProgram(program);
    glEnable(GL_RASTERIZER_DISCARD);
    EnableStreams(sets.source, sets.destination);

    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, tf_query);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, PARTICLE_COUNT);
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);

    DisableStreams();
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);

    // The draw pass is issued only once the update has been carried out
    glFlush();
    GLuint primitives_written = 0;
    glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &primitives_written);
}

void RunDrawPass(GLuint program, int set)
{
    SayGlWork(GL_WORK_DRAW_PASS, 0);
    glUseProgram(program);
    EnableStreams(set, NO_CAPTURE);
    glDrawArrays(GL_POINTS, 0, PARTICLE_COUNT);
    DisableStreams();
    glUseProgram(0);
}

// Only the parity matters: past the largest count, go on with the next even one
int NextFrameIndex(int frame_index)
{
    return frame_index < INT32_MAX ? frame_index + 1 : 2;
}
