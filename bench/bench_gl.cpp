/*
 * Opens the window and GL context a benchmark draws in, or exits with status 1, and supplies its
 * timing helpers.
 */
#include "bench_gl.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include "gl_entry_points.h"
#include "main_window.h"

GlWindow StartBenchGl()
{
    GlWindow gl_window = {};
    gl_window.hwnd = OpenMainWindow("ZUNA", window_width, window_height);
    if (gl_window.hwnd == NULL) {
        printf("no window: is DISPLAY set to a running X server?\n");
        exit(1);
    }
    gl_window.Attach();
    if (gl_window.hglrc == NULL || FirstMissingGlEntryPoint() != NULL) {
        printf("no GL context or a missing GL function\n");
        exit(1);
    }
    return gl_window;
}

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Median(double* values, int count)
{
    // Sorting reorders the caller's own array, and count must be at least 1.
    std::sort(values, values + count);
    // An even count averages the middle two: 1, 2, 4, 10 gives 3.
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}
