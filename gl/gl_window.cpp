#include "gl_window.h"

#include "gl_entry_points.h"

// Double-buffered RGBA, 32-bit colour with 8 alpha bits, 16-bit depth, nothing else
const PIXELFORMATDESCRIPTOR GL_PIXEL_FORMAT = {
    sizeof(PIXELFORMATDESCRIPTOR),
    1,
    PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL,
    PFD_TYPE_RGBA,
    32,
    0,
    0,
    0,
    0,
    0,
    0,
    8,
    0,
    0,
    0,
    0,
    0,
    0,
    16,
    0,
    0,
    PFD_MAIN_PLANE,
    0,
    0,
    0,
    0,
};

void GlWindow::Attach()
{
    hdc = GetDC(hwnd);
    int format = ChoosePixelFormat(hdc, &GL_PIXEL_FORMAT);
    SetPixelFormat(hdc, format, &GL_PIXEL_FORMAT);

    // Create legacy context: no version or profile asked for
    hglrc = wglCreateContext(hdc);
    wglMakeCurrent(hdc, hglrc);
    LoadGlEntryPoints();
}

void GlWindow::Present()
{
    wglSwapLayerBuffers(hdc, WGL_SWAP_MAIN_PLANE);
}

void GlWindow::Release()
{
    // Deleting the current context also makes it non-current
    if (hglrc != NULL)
        wglDeleteContext(hglrc);
}
