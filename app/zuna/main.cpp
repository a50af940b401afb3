// zuna: a GPU particle simulation. Start-up, the frame loop, shutdown.
#include "app/frame_watchdog.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "app/zuna/frame_overrun.h"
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

    // Past the limit, Esc reaches the program even while a frame never returns
    StartWatchdog(FRAME_LIMIT_SECONDS, QuitOnEscWhileTheFrameRuns);
    bool running = DrainMessageQueue();
    int frame_index = 1;
    while (running) {
        WatchdogDoing("the frame");
        // Build on the first frame, then in every frame with F5 down, and once for a
        // tap that came and went since the last poll: a slow frame must not lose it
        if (NeedsBuild(LoadedPrograms()) || KeyDownOrPressed(VK_F5)) {
            DeletePrograms();
            LoadPrograms();
        }
        RenderFrame(frame_index);
        frame_index = NextFrameIndex(frame_index);
        gl_window.Present();
        WatchdogDoing(nullptr);
        running = DrainMessageQueue();
    }
    StopWatchdog();

    ShutDown(&gl_window);
    return 0;
}
