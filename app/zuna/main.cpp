// zuna: a GPU particle simulation. Start-up, the frame loop, shutdown.
#include "app/main_window.h"
#include "app/start_up.h"
#include "gl/gl_window.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

int main(int, char**)
{
    // Window, GL context, entry points, seeded particles and the query
    GlWindow gl_window = {};
    int status = StartUp(&gl_window);
    if (status != 0)
        return status;

    bool running = DrainMessageQueue();
    int frame_index = 1;
    while (running) {
        // Build on the first frame, then in every frame with F5 down, and once for a
        // tap that came and went since the last poll: a slow frame must not lose it
        if (ctrl_prog == 0 || KeyDownOrPressed(VK_F5)) {
            DeletePrograms();
            LoadPrograms();
        }
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        gl_window.Present();
        running = DrainMessageQueue();
    }

    ShutDown(&gl_window);
    return 0;
}
