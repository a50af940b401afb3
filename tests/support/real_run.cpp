/*
 * Opens a real window and GL context once per process, and sets up and takes down the particle
 * state of each run on top of them. A run is SeedRealRun, the test's own steps, then EndRealRun;
 * the window stays open for the next one. A failed start prints a line and exits with 1, so
 * callers need not check for it.
 */
#include "tests/support/real_run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/main_window.h"
#include "gl/gl_entry_points.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "particles/particle_store.h"
#include "shaders/program_builder.h"

GlWindow& StartRealGl()
{
    static GlWindow gl_window = {};
    // The context is set only by a successful start, so later calls skip straight to the return.
    if (gl_window.hglrc == NULL) {
        gl_window.hwnd = OpenMainWindow("ZUNA", window_width, window_height);
        if (gl_window.hwnd == NULL) {
            fprintf(stderr, "no window: is DISPLAY set to a running X server?\n");
            exit(1);
        }
        gl_window.Attach();
        if (gl_window.hglrc == NULL || FirstMissingGlEntryPoint() != NULL) {
            fprintf(stderr, "no GL context or a missing GL function\n");
            exit(1);
        }
    }
    return gl_window;
}

void SeedRealRun()
{
    // Seeding makes GL calls, so the context and entry points must be there first.
    StartRealGl();
    if (!SeedParticleBuffers()) {
        fprintf(stderr, "the particle buffers could not be seeded\n");
        exit(1);
    }
    glGenQueries(1, &tf_query);
}

void EndRealRun()
{
    glDeleteQueries(1, &tf_query);
    DeleteParticleBuffers();
    DeletePrograms();
    // The names are dead once deleted. Zeroing them lets the next run start as a new process
    // would.
    tf_query = 0;
    memset(particle_buffers, 0, sizeof(particle_buffers));
    ctrl_prog = 0;
    render_prog = 0;
}
