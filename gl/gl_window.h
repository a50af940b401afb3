// GlWindow: the GL rendering context on the main window.
#pragma once

#include "os.h"

extern const PIXELFORMATDESCRIPTOR GL_PIXEL_FORMAT;

struct GlWindow {
    HWND hwnd;
    HDC hdc;
    HGLRC hglrc;

    void Attach();
    void Present();
    void Release();
};
