#include "app/live/live_warm_up.h"

#include "gl/gl_work.h"
#include "particles/particle_passes.h"

// A vec4 a stream
static const GLsizeiptr SCRATCH_BYTES = 4 * sizeof(float);

void WarmUpPrograms(const SetPrograms& programs, int source_set)
{
    GLuint scratch[STREAM_COUNT];
    glGenBuffers(STREAM_COUNT, scratch);
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++) {
        glBindBuffer(GL_ARRAY_BUFFER, scratch[stream]);
        glBufferData(GL_ARRAY_BUFFER, SCRATCH_BYTES, NULL, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The frame's update over particle 0 alone, its outputs into the scratch buffers
    RunParticleUpdate({.program = programs.update,
                       .source_set = source_set,
                       .captures = scratch,
                       .capture_count = STREAM_COUNT,
                       .count = 1,
                       .work = GL_WORK_FIRST_RUN,
                       .work_item = PROGRAM_UPDATE});

    SayGlWork(GL_WORK_FIRST_RUN, PROGRAM_RENDER);
    glUseProgram(programs.draw);
    BindStreams(source_set);
    glDrawArrays(GL_POINTS, 0, 1);
    UnbindStreams();
    glUseProgram(0);
    // Sent on now, so that nothing of the point is left for the frame
    glFlush();
    for (GLuint stream = 0; stream < STREAM_COUNT; stream++)
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, stream, 0);
    glDeleteBuffers(STREAM_COUNT, scratch);
}
