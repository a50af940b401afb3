/*
 * Runs the update program and then the draw program on one point, both reading the given set
 * through the same attribute setup. The update's outputs are captured into temporary buffers,
 * deleted at the end. Each run is announced first, so a stall or crash report can name its
 * program.
 */
#include "app/live/live_warm_up.h"

#include "gl/gl_work.h"
#include "particles/particle_buffers.h"

// A vec4 a stream
static const GLsizeiptr SCRATCH_BYTES = 4 * sizeof(float);

// Stream i of the set as attribute i, as the passes read it
static void ReadStreamsOf(int set)
{
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glEnableVertexAttribArray(stream);
        glBindBuffer(GL_ARRAY_BUFFER, particle_buffers[set][stream]);
        glVertexAttribPointer(stream, 4, GL_FLOAT, GL_FALSE, 0, NULL);
    }
    // Each attribute keeps the buffer bound when its pointer was set, so this unbinding leaves
    // them intact.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static void StopReadingStreams()
{
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glDisableVertexAttribArray(stream);
}

void WarmUpPrograms(const SetPrograms& programs, int source_set)
{
    GLuint scratch[STREAM_COUNT];
    glGenBuffers(STREAM_COUNT, scratch);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glBindBuffer(GL_ARRAY_BUFFER, scratch[stream]);
        // Storage only, no contents: one captured vertex writes 4 floats, 16 bytes, to each
        // stream.
        glBufferData(GL_ARRAY_BUFFER, SCRATCH_BYTES, NULL, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    SayGlWork(GL_WORK_FIRST_RUN, PROGRAM_UPDATE);
    glUseProgram(programs.update);
    // The update is run for its capture alone; discard must be off again before the draw, or that
    // would rasterize nothing.
    glEnable(GL_RASTERIZER_DISCARD);
    ReadStreamsOf(source_set);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, scratch[stream]);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, 1);
    glEndTransformFeedback();
    StopReadingStreams();
    glDisable(GL_RASTERIZER_DISCARD);

    SayGlWork(GL_WORK_FIRST_RUN, PROGRAM_RENDER);
    glUseProgram(programs.draw);
    ReadStreamsOf(source_set);
    glDrawArrays(GL_POINTS, 0, 1);
    StopReadingStreams();
    glUseProgram(0);
    // Sent on now, so that nothing of the point is left for the frame
    glFlush();
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, 0);
    glDeleteBuffers(STREAM_COUNT, scratch);
}
