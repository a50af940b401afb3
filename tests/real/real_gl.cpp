#include "real_gl.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "gl_entry_points.h"
#include "main_window.h"

GlWindow& StartRealGl()
{
    static GlWindow gl_window = {};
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

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
