#include "app/zuna/frame_overrun.h"

#include <stdio.h>

#include <chrono>
#include <thread>

#include "app/frame_watchdog.h"
#include "app/main_window.h"
#include "gl/gl_work.h"

// How often the watchdog's thread looks at Esc: a key held for a tenth of a second is seen
static const std::chrono::milliseconds LOOK_AT_ESC_EVERY(30);

void QuitOnEscWhileTheFrameRuns(const char* doing, double seconds)
{
    double started = GlClockSeconds();
    while (WatchdogReportedWorkGoesOn()) {
        if (KeyDownOrPressed(VK_ESCAPE)) {
            double waited = seconds + GlClockSeconds() - started;
            // The build's lines so far come out before the process ends mid-frame
            fflush(stdout);
            fprintf(stderr, "zuna: %s did not return in %.0f s; quitting on Esc\n", doing, waited);
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 0);
        }
        std::this_thread::sleep_for(LOOK_AT_ESC_EVERY);
    }
}
