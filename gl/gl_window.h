// GlWindow: the GL rendering context on the main window.
#pragma once

#include "platform/os.h"

// The client size of the main window and the viewport of every frame, fixed for the run.
const int window_width = 1280;
const int window_height = 720;

struct GlWindow {
    HWND hwnd;
    HDC hdc;
    HGLRC hglrc;

    void Attach();
    void Present();
    void Release();
};
