// State shared by the window half (x11_window.cpp) and the GL half (wgl_glx.cpp)
// of the Win32/WGL layer. Private to platform/.
#pragma once

#include <X11/Xlib.h>

#include "win32.h"

// What an HWND points to. Records are never freed, so a stale HWND stays a
// valid address that every entry point can reject by looking it up.
struct WindowRecord {
    Window xwindow;
    WNDPROC proc;
    HDC dc;
    bool alive;
    bool destroying;
    bool visible;
    // 1-based index into the screen's GLX FBConfigs, 0 until SetPixelFormat.
    int pixel_format;
    // GLX drawable made for the window by SetPixelFormat, 0 until then.
    XID glx_window;
};

// What an HDC points to: the device context of one window.
struct DcRecord {
    WindowRecord* window;
};

// The display opened by the first CreateWindowExA, or null.
Display* X11Display();
int X11Screen();
// The GL-capable visual every window is created with (picked on first use).
VisualID X11WindowVisual();

// The live window owning hdc, or null.
WindowRecord* X11WindowFromDc(HDC hdc);

// X error trap: errors raised between the two calls are swallowed; End syncs and
// returns the first error code seen (0 if none).
void X11BeginErrorTrap();
int X11EndErrorTrap();

// wgl_glx.cpp: the visual of the best window-drawable, double-buffered RGBA
// FBConfig of the screen, or null if there is none.
Visual* GlxPickWindowVisual(Display* display, int screen, int* depth);
// wgl_glx.cpp: releases the GL side of a window about to be destroyed.
void GlxReleaseWindow(WindowRecord* window);
