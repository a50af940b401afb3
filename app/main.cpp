// zuna: a GPU particle simulation. Start-up, the frame loop, shutdown.
#include <stdio.h>

#include "app/main_window.h"
#include "gl/gl_entry_points.h"
#include "gl/gl_window.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

// What GetAsyncKeyState tells of a key: down now, and pressed since the last poll
static const int KEY_DOWN_BIT = 0x8000;
static const int KEY_PRESSED_SINCE_BIT = 0x0001;

int main(int, char**)
{
    // NOTE: the failure lines below are fixed output, like the build's lines.
    // Open the main window
    GlWindow gl_window = {};
    gl_window.hwnd = OpenMainWindow("ZUNA", window_width, window_height);
    if (gl_window.hwnd == NULL) {
        printf("Cant Open Window -> CreateWindowExA gave no window\n");
        return 1;
    }

    // Create the GL context and load the entry points
    gl_window.Attach();
    if (gl_window.hglrc == NULL) {
        printf("Cant Create GL Context -> wglCreateContext gave no context\n");
        return 1;
    }
    // Stop before the first call through a null entry, naming it
    const char* missing = FirstMissingGlEntryPoint();
    if (missing != NULL) {
        printf("Cant Find GL Function -> %s\n", missing);
        gl_window.Release();
        return 1;
    }

    // Seed the particles and make the query that counts each update
    if (!SeedParticleBuffers()) {
        gl_window.Release();
        return 1;
    }
    glGenQueries(1, &tf_query);

    bool running = DrainMessageQueue();
    int frame_index = 1;
    while (running) {
        // Build on the first frame, then in every frame with F5 down, and once for a
        // tap that came and went since the last poll: a slow frame must not lose it
        if (ctrl_prog == 0 || (GetAsyncKeyState(VK_F5) & (KEY_DOWN_BIT | KEY_PRESSED_SINCE_BIT)) != 0) {
            DeletePrograms();
            LoadPrograms();
        }
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        gl_window.Present();
        running = DrainMessageQueue();
    }

    glDeleteQueries(1, &tf_query);
    DeleteParticleBuffers();
    DeletePrograms();
    gl_window.Release();
    return 0;
}
