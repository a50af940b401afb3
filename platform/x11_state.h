// State and helpers shared by the files of the Win32/WGL layer, grouped by the
// file that owns them. Private to platform/.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/win32.h"

// x11_display.cpp: the display, what windows are made with, X errors.
// What every window is created with, set when the display opens.
struct X11WindowSetup {
    Visual* visual;
    int depth;
    Colormap colormap;
    Atom wm_delete_window;
    Atom net_wm_name;
    Atom utf8_string;
};
// Opens the display on the first call; null, with the reason on standard error,
// if it cannot be opened.
const X11WindowSetup* X11OpenDisplay();
// The display opened by the first CreateWindowExA, or null.
Display* X11Display();
int X11Screen();
// The GL-capable visual every window is created with.
VisualID X11WindowVisual();
// Whether a client message is the window manager's close request.
bool X11IsDeleteWindowRequest(const XClientMessageEvent& message);
// X error trap: errors raised between the two calls are swallowed; End syncs and
// returns the first error code seen (0 if none).
void X11BeginErrorTrap();
int X11EndErrorTrap();
// One line on standard error naming the request, the display and the first X
// error the last trap caught.
void X11SayTrappedError(const char* request_name);

// x11_window.cpp: window classes, windows and their DCs.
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
// The live window of a handle, an X window or a DC, or null.
WindowRecord* X11FindLiveWindow(HWND hwnd);
WindowRecord* X11FindXWindow(Window xwindow);
WindowRecord* X11WindowFromDc(HDC hdc);
HWND X11HandleOf(WindowRecord* window);
LRESULT X11SendToProc(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam);
// WM_DESTROY, WM_NCDESTROY, then the window is gone.
// xwindow_gone: another client has already destroyed the X window.
void X11DestroyWindow(WindowRecord* window, bool xwindow_gone);

// What ended ShowWindow's last wait for the window to be mapped or unmapped; the
// tests tell the event from the limit by it, not by the clock.
enum MapWaitEnd { MAP_WAIT_NONE, MAP_WAIT_EVENT, MAP_WAIT_DESTROYED, MAP_WAIT_LIMIT };
MapWaitEnd X11LastMapWaitEnd();

// x11_messages.cpp: the posted-message queue.
// Appends a message to the posted queue.
void X11PostMessage(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam, POINT pt);
// Drops what is queued for a window that is gone.
void X11DropQueuedMessages(HWND hwnd);

// x11_keyboard.cpp: the keyboard.
// Reads the keyboard map and starts watching the display's key presses; called
// once the display is open.
void X11OpenKeyboard(Display* display);
// Handlers for the X events the pump hands over.
void X11OnKey(XKeyEvent& key, bool pressed);
void X11OnFocusOut();
void X11OnKeyboardMapping(XMappingEvent& mapping);
// Takes an extension event if it is one of the keyboard's.
void X11OnGenericEvent(XEvent& event);
// The character the last press of a virtual key produced, 0 if none.
unsigned char X11KeyCharacter(WPARAM vk);

// wgl_glx.cpp: pixel formats and GL contexts over GLX.
// What ranks the FBConfigs a window can have.
struct GlxConfigTraits {
    bool slow;
    bool multisampled;
    bool accumulates;
    int alpha_bits;
    int depth_bits;
    int stencil_bits;
};
// The index of the config the windows get, the first of the plainest; -1 if
// there are none.
int GlxBestWindowConfig(const std::vector<GlxConfigTraits>& candidates);
// The visual of the best window-drawable, double-buffered RGBA FBConfig of the
// screen, or null if there is none.
Visual* GlxPickWindowVisual(Display* display, int screen, int* depth);
// Learns the display's GLX error codes, so the error handler can tell them
// without a request.
void GlxOpenDisplay(Display* display);
// Whether an X error says a GLX drawable or window is gone.
bool GlxIsGoneDrawableError(const XErrorEvent& error);
// Releases the GL side of a window about to be destroyed.
void GlxReleaseWindow(WindowRecord* window);
