#include "gl/gl_window.h"

#include "gl/gl_entry_points.h"

// Double-buffered RGBA, 32-bit colour with 8 alpha bits, 16-bit depth, nothing else
static const PIXELFORMATDESCRIPTOR GL_PIXEL_FORMAT = {
    .nSize = sizeof(PIXELFORMATDESCRIPTOR),
    .nVersion = 1,
    .dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL,
    .iPixelType = PFD_TYPE_RGBA,
    .cColorBits = 32,
    .cRedBits = 0,
    .cRedShift = 0,
    .cGreenBits = 0,
    .cGreenShift = 0,
    .cBlueBits = 0,
    .cBlueShift = 0,
    .cAlphaBits = 8,
    .cAlphaShift = 0,
    .cAccumBits = 0,
    .cAccumRedBits = 0,
    .cAccumGreenBits = 0,
    .cAccumBlueBits = 0,
    .cAccumAlphaBits = 0,
    .cDepthBits = 16,
    .cStencilBits = 0,
    .cAuxBuffers = 0,
    .iLayerType = PFD_MAIN_PLANE,
    .bReserved = 0,
    .dwLayerMask = 0,
    .dwVisibleMask = 0,
    .dwDamageMask = 0,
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
