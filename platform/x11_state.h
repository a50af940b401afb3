// State and helpers shared by the files of the Win32/WGL layer: windows
// (x11_window.cpp), messages (x11_messages.cpp), keyboard (x11_keyboard.cpp) and
// GL contexts (wgl_glx.cpp). Private to platform/.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/win32.h"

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

// x11_window.cpp: the display opened by the first CreateWindowExA, or null.
Display* X11Display();
int X11Screen();
// x11_window.cpp: the GL-capable visual every window is created with.
VisualID X11WindowVisual();

// x11_window.cpp: the live window of a handle, an X window or a DC, or null.
WindowRecord* X11FindLiveWindow(HWND hwnd);
WindowRecord* X11FindXWindow(Window xwindow);
WindowRecord* X11WindowFromDc(HDC hdc);
HWND X11HandleOf(WindowRecord* window);
LRESULT X11SendToProc(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam);
// x11_window.cpp: WM_DESTROY, WM_NCDESTROY, then the window is gone.
// xwindow_gone: another client has already destroyed the X window.
void X11DestroyWindow(WindowRecord* window, bool xwindow_gone);
// x11_window.cpp: whether a client message is the window manager's close request.
bool X11IsDeleteWindowRequest(const XClientMessageEvent& message);

// x11_window.cpp: what ended ShowWindow's last wait for the window to be mapped
// or unmapped; the tests tell the event from the limit by it, not by the clock.
enum MapWaitEnd { MAP_WAIT_NONE, MAP_WAIT_EVENT, MAP_WAIT_DESTROYED, MAP_WAIT_LIMIT };
MapWaitEnd X11LastMapWaitEnd();

// x11_window.cpp: X error trap: errors raised between the two calls are
// swallowed; End syncs and returns the first error code seen (0 if none).
void X11BeginErrorTrap();
int X11EndErrorTrap();
// x11_window.cpp: one line on standard error naming the request, the display and
// the first X error the last trap caught.
void X11SayTrappedError(const char* request_name);

// x11_messages.cpp: appends a message to the posted queue.
void X11PostMessage(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam, POINT pt);
// x11_messages.cpp: drops what is queued for a window that is gone.
void X11DropQueuedMessages(HWND hwnd);

// x11_keyboard.cpp: reads the keyboard map and starts watching the display's key
// presses; called once the display is open.
void X11OpenKeyboard(Display* display);
// x11_keyboard.cpp: handlers for the X events the pump hands over.
void X11OnKey(XKeyEvent& key, bool pressed);
void X11OnFocusOut();
void X11OnKeyboardMapping(XMappingEvent& mapping);
// x11_keyboard.cpp: takes an extension event if it is one of the keyboard's.
void X11OnGenericEvent(XEvent& event);
// x11_keyboard.cpp: the character the last press of a virtual key produced, 0 if none.
unsigned char X11KeyCharacter(WPARAM vk);

// wgl_glx.cpp: what ranks the FBConfigs a window can have.
struct GlxConfigTraits {
    bool slow;
    bool multisampled;
    bool accumulates;
    int alpha_bits;
    int depth_bits;
    int stencil_bits;
};
// wgl_glx.cpp: the index of the config the windows get, the first of the
// plainest; -1 if there are none.
int GlxBestWindowConfig(const std::vector<GlxConfigTraits>& candidates);
// wgl_glx.cpp: the visual of the best window-drawable, double-buffered RGBA
// FBConfig of the screen, or null if there is none.
Visual* GlxPickWindowVisual(Display* display, int screen, int* depth);
// wgl_glx.cpp: learns the display's GLX error codes, so the error handler can
// tell them without a request.
void GlxOpenDisplay(Display* display);
// wgl_glx.cpp: whether an X error says a GLX drawable or window is gone.
bool GlxIsGoneDrawableError(const XErrorEvent& error);
// wgl_glx.cpp: releases the GL side of a window about to be destroyed.
void GlxReleaseWindow(WindowRecord* window);
