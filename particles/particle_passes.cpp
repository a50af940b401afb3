#include "particle_passes.h"

#include "main_window.h"
#include "particle_buffers.h"
#include "program_builder.h"

GLuint tf_query = 0;

void RenderFrame(int frame_index)
{
    // Each frame writes the set the previous frame read
    int destination_set = frame_index % 2;
    int source_set = (frame_index - 1) % 2;

    glViewport(0, 0, window_width, window_height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    RunSimulationPass(source_set, destination_set);
    RunDrawPass(destination_set);
}

void RunSimulationPass(int source_set, int destination_set)
{
    glUseProgram(ctrl_prog);
    glEnable(GL_RASTERIZER_DISCARD);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glEnableVertexAttribArray(stream);
        glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[source_set][stream]);
        glVertexAttribPointer(stream, 4, GL_FLOAT, GL_FALSE, 0, NULL);
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, particle_buffers[destination_set][stream]);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, tf_query);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, PARTICLE_COUNT);
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);

    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);

    // The draw pass is issued only once the update has been carried out
    glFlush();
    GLuint primitives_written = 0;
    glGetQueryObjectuiv(tf_query, GL_QUERY_RESULT, &primitives_written);
}

void RunDrawPass(int destination_set)
{
    glUseProgram(render_prog);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glEnableVertexAttribArray(stream);
        glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[destination_set][stream]);
        glVertexAttribPointer(stream, 4, GL_FLOAT, GL_FALSE, 0, NULL);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glDrawArrays(GL_POINTS, 0, PARTICLE_COUNT);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glUseProgram(0);
}
