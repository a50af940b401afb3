#include "app/start_up.h"

#include <stdio.h>

#include "app/main_window.h"
#include "gl/gl_entry_points.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

// NOTE: the failure lines below are fixed output, like the build's lines.
static void Fail(const std::string& line, std::string* failure)
{
    if (failure != nullptr)
        *failure = line;
    else
        printf("%s\n", line.c_str());
}

int StartUp(GlWindow* gl_window, std::string* failure)
{
    // Open the main window
    gl_window->hwnd = OpenMainWindow("ZUNA", window_width, window_height);
    if (gl_window->hwnd == NULL) {
        Fail("Cant Open Window -> CreateWindowExA gave no window", failure);
        return 1;
    }

    // Create the GL context and load the entry points
    gl_window->Attach();
    if (gl_window->hglrc == NULL) {
        Fail("Cant Create GL Context -> wglCreateContext gave no context", failure);
        return 1;
    }
    // Stop before the first call through a null entry, naming it
    const char* missing = FirstMissingGlEntryPoint();
    if (missing != NULL) {
        Fail(std::string("Cant Find GL Function -> ") + missing, failure);
        gl_window->Release();
        return 1;
    }

    // Seed the particles and make the query that counts each update
    if (!SeedParticleBuffers(failure)) {
        gl_window->Release();
        return 1;
    }
    glGenQueries(1, &tf_query);
    return 0;
}

void ShutDown(GlWindow* gl_window)
{
    glDeleteQueries(1, &tf_query);
    DeleteParticleBuffers();
    DeletePrograms();
    gl_window->Release();
}
