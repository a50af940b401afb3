/*
 * Gives the real-GL tests one window and context per process, plus shared set-up and clean-up.
 * SeedRealRun starts GL itself, while the other helpers need StartRealGl to have run. EndRealRun
 * frees the GL objects but keeps the window open for the next test.
 */
#include "real_gl.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "frame_loop.h"
#include "gl_entry_points.h"
#include "main_window.h"
#include "particle_buffers.h"
#include "particle_passes.h"
#include "program_builder.h"

GlWindow& StartRealGl()
{
    static GlWindow gl_window = {};
    // Each failure below aborts, so a set hglrc means an earlier call succeeded.
    if (gl_window.hglrc == NULL) {
        gl_window.hwnd = OpenMainWindow("ZUNA", window_width, window_height);
        if (gl_window.hwnd == NULL) {
            fprintf(stderr, "no window: is DISPLAY set to a running X server?\n");
            abort();
        }
        gl_window.Attach();
        if (gl_window.hglrc == NULL || FirstMissingGlEntryPoint() != NULL) {
            fprintf(stderr, "no GL context or a missing GL function\n");
            abort();
        }
    }
    return gl_window;
}

void SeedRealRun()
{
    StartRealGl();
    if (!SeedParticleBuffers()) {
        fprintf(stderr, "the particle buffers could not be seeded\n");
        abort();
    }
    glGenQueries(1, &tf_query);
}

std::string BuildPrograms()
{
    // Capture starts before the programs are deleted, so output from both steps is returned.
    testing::internal::CaptureStdout();
    DeletePrograms();
    LoadPrograms();
    return testing::internal::GetCapturedStdout();
}

void EndRealRun()
{
    // GL ignores name 0 when deleting queries and buffers, so a test that never seeded may call
    // this too.
    glDeleteQueries(1, &tf_query);
    glDeleteBuffers(STREAM_COUNT, particle_buffers[0]);
    glDeleteBuffers(STREAM_COUNT, particle_buffers[1]);
    DeletePrograms();
    tf_query = 0;
    memset(particle_buffers, 0, sizeof(particle_buffers));
    ctrl_prog = 0;
    render_prog = 0;
}

std::vector<float> ReadBuffer(GLuint buffer, int float_count)
{
    std::vector<float> values(float_count);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)float_count * 4, values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
