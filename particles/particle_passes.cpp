#include "particles/particle_passes.h"

#include <stdint.h>

#include "gl/gl_window.h"
#include "gl/gl_work.h"
#include "particles/particle_store.h"
#include "shaders/program_builder.h"

GLuint tf_query = 0;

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

// Stream i of `set` (or sources[i] when given) becomes vertex attribute i, and for
// each of the first capture_count streams, captures[i] takes transform-feedback output i.
static void EnableStreams(int set, const GLuint* captures, int capture_count, const GLuint* sources = nullptr)
{
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glEnableVertexAttribArray(stream);
        glBindBuffer(GL_ARRAY_BUFFER, sources != nullptr ? sources[stream] : particle_buffers[set][stream]);
        glVertexAttribPointer(stream, 4, GL_FLOAT, GL_FALSE, 0, NULL);
        if ((int)stream < capture_count)
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, captures[stream]);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void BindStreams(int set)
{
    EnableStreams(set, nullptr, 0);
}

void UnbindStreams()
{
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glDisableVertexAttribArray(stream);
}

void RunParticleUpdate(const UpdateRun& run)
{
    SayGlWork(run.work, run.work_item);
    glUseProgram(run.program);
    glEnable(GL_RASTERIZER_DISCARD);
    EnableStreams(run.source_set, run.captures, run.capture_count, run.sources);

    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, tf_query);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, run.first, run.count);
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);

    UnbindStreams();
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);

    // Whatever comes next is issued only once the update has been carried out
    glFlush();
    GLuint primitives_written = 0;
    glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &primitives_written);
}

void RunSimulationPass(GLuint program, FrameSets sets)
{
    RunParticleUpdate({.program = program,
                       .source_set = sets.source,
                       .captures = particle_buffers[sets.destination],
                       .capture_count = STREAM_COUNT});
}

void RunDrawPass(GLuint program, int set)
{
    SayGlWork(GL_WORK_DRAW_PASS, 0);
    glUseProgram(program);
    BindStreams(set);
    glDrawArrays(GL_POINTS, 0, PARTICLE_COUNT);
    UnbindStreams();
    glUseProgram(0);
}

// Only the parity matters: past the largest count, go on with the next even one
int NextFrameIndex(int frame_index)
{
    return frame_index < INT32_MAX ? frame_index + 1 : 2;
}
