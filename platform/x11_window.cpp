// Win32 window classes, windows and their DCs over Xlib, on the display that
// x11_display.cpp opens.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <strings.h>
#include <time.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11_state.h"

// Keeps window classes, windows and device contexts as records and carries out Win32 calls on them
// as Xlib requests. A class must be registered first; CreateWindowExA then finds it, opens the
// display, makes the X window and adds a window record and a DC record whose addresses serve as
// HWND and HDC. Handles passed back in are looked up in those lists, and messages go straight to
// the class's procedure, which may call back into this code. Destroying a window marks its record
// dead but leaves it listed.
struct ClassRecord {
    std::string name;
    WNDCLASSEXA wc;
    ATOM atom;
};

// Class atoms live where Windows puts them, above the integer-atom range.
static const ATOM FIRST_CLASS_ATOM = 0xC000;
static const int STOCK_RESOURCE_ID = 32512;

static Cursor blank_cursor = 0;

// A deque, because push_back leaves existing elements where they are: each record's
// wc.lpszClassName points into its own name string, which a moving container could invalidate.
static std::deque<ClassRecord> classes;
static ATOM next_class_atom = FIRST_CLASS_ATOM;
// The handle is the record's own address, so records are held by pointer and stay put when the
// vector grows.
static std::vector<std::unique_ptr<WindowRecord>> windows;
static std::vector<std::unique_ptr<DcRecord>> device_contexts;

// Below zero the cursor is hidden over the layer's windows; at zero or above it shows.
static int cursor_count = 0;

// These four records serve only as distinct non-null addresses to hand out as handles.
static HINSTANCE__ module_record;
static HICON__ application_icon_record;
static HICON__ arrow_cursor_record;
static HBRUSH__ black_brush_record;

// NOTE: a window manager may hold a map request as long as it likes, or drop it;
// Windows' ShowWindow never waits on one, so start-up waits this long at most and
// then carries on with a window that is not yet visible.
static const int MAP_WAIT_LIMIT_MS = 2000;

static bool IsIntResource(LPCSTR name)
{
    // A class name argument may be an atom stored in the pointer's low 16 bits: 0xC000 shifted
    // right by 16 is 0, while a real string's address lies higher. Null passes this test too, so
    // callers rule it out first.
    return ((uintptr_t)name >> 16) == 0;
}

static ClassRecord* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (ClassRecord& record : classes) {
        // An atom must never reach strcasecmp, which would read it as an address. Names match
        // without regard to case, so "Main" finds a class registered as "MAIN".
        if (IsIntResource(name) ? record.atom == (ATOM)(uintptr_t)name : strcasecmp(record.name.c_str(), name) == 0)
            return &record;
    }
    return nullptr;
}

WindowRecord* X11FindLiveWindow(HWND hwnd)
{
    // The handle is only compared, never dereferenced, so a stale or made-up value simply yields
    // null.
    for (const auto& record : windows) {
        if (reinterpret_cast<HWND>(record.get()) == hwnd)
            return record->alive ? record.get() : nullptr;
    }
    return nullptr;
}

WindowRecord* X11FindXWindow(Window xwindow)
{
    for (const auto& record : windows) {
        // A dead record keeps its old X window id, so the alive test is what stops late events
        // from reaching a destroyed window.
        if (record->alive && record->xwindow == xwindow)
            return record.get();
    }
    return nullptr;
}

WindowRecord* X11WindowFromDc(HDC hdc)
{
    if (!hdc)
        return nullptr;
    for (const auto& record : windows) {
        if (record->alive && record->dc == hdc)
            return record.get();
    }
    return nullptr;
}

HWND X11HandleOf(WindowRecord* window)
{
    return reinterpret_cast<HWND>(window);
}

LRESULT X11SendToProc(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Runs the procedure at once, past the posted queue. It may destroy the window before
    // returning, so callers that go on must check alive or rely on the record outliving the
    // window.
    return window->proc(X11HandleOf(window), message, wparam, lparam);
}

static Cursor BlankCursor()
{
    if (!blank_cursor) {
        Display* display = X11Display();
        char bits[1] = {0};
        Pixmap pixmap = XCreateBitmapFromData(display, RootWindow(display, X11Screen()), bits, 1, 1);
        XColor black{};
        // The same all-zero 1x1 bitmap is both shape and mask, and a zero mask bit draws nothing.
        // The server keeps what the cursor needs, so the pixmap can be freed straight after.
        blank_cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(display, pixmap);
    }
    return blank_cursor;
}

static void ApplyCursor(WindowRecord* window)
{
    Display* display = X11Display();
    if (cursor_count < 0)
        XDefineCursor(display, window->xwindow, BlankCursor());
    else
        XUndefineCursor(display, window->xwindow);
}

void X11DestroyWindow(WindowRecord* window, bool xwindow_gone)
{
    if (!window->alive || window->destroying)
        return;
    // Set before the procedure runs, so that a handler which asks for destruction again returns at
    // the check above instead of recursing. The window stays alive meanwhile, so handlers can
    // still use its handle and DC.
    window->destroying = true;
    X11SendToProc(window, WM_DESTROY, 0, 0);
    X11SendToProc(window, WM_NCDESTROY, 0, 0);
    // Must come while the X window still exists, unless another client has already destroyed it.
    GlxReleaseWindow(window);
    if (!xwindow_gone) {
        Display* display = X11Display();
        XDestroyWindow(display, window->xwindow);
        // Synchronous, as on Windows: other clients no longer see it on return.
        XSync(display, False);
    }
    window->alive = false;
    // Last, so that messages the procedure posted during its own destruction are dropped as well.
    X11DropQueuedMessages(X11HandleOf(window));
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName)
        return 0;
    if (IsIntResource(wc->lpszClassName) || wc->lpszClassName[0] == '\0')
        return 0;
    if (FindClass(wc->lpszClassName))
        return 0;
    classes.push_back(ClassRecord{wc->lpszClassName, *wc, next_class_atom++});
    ClassRecord& record = classes.back();
    // The copied structure still points at the caller's string, which may not last; from here it
    // points at the record's copy.
    record.wc.lpszClassName = record.name.c_str();
    return record.atom;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD)
{
    // NOTE: the X window manager draws the frame outside our X window, which is
    // therefore the client area itself: the window rectangle equals the client
    // rectangle.
    return rect ? TRUE : FALSE;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
    return TRUE;
}

static void SetCaption(const X11WindowSetup* setup, Window xwindow, LPCSTR caption)
{
    Display* display = X11Display();
    const char* text = caption ? caption : "";
    XStoreName(display, xwindow, text);
    // With format 8 the length counts bytes, so strlen is right for UTF-8 text too. The bytes are
    // passed on unconverted.
    XChangeProperty(display, xwindow, setup->net_wm_name, setup->utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), (int)std::strlen(text));
}

static void SetFixedPlacement(Window xwindow, int x, int y, unsigned width, unsigned height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    Display* display = X11Display();
    hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    // Equal minimum and maximum ask the window manager not to let the user resize: a width of 800
    // gives 800 for all three.
    hints->width = hints->min_width = hints->max_width = (int)width;
    hints->height = hints->min_height = hints->max_height = (int)height;
    XSetWMNormalHints(display, xwindow, hints);
    XFree(hints);
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    ClassRecord* window_class = FindClass(class_name);
    if (!window_class)
        return nullptr;
    // Only top-level windows exist in this layer.
    if (parent)
        return nullptr;
    const X11WindowSetup* setup = X11OpenDisplay();
    if (!setup)
        return nullptr;
    Display* display = X11Display();

    // X refuses a zero width or height, so 0 or a negative size becomes 1. The CREATESTRUCTA below
    // still carries the size the caller gave.
    unsigned client_width = width > 0 ? (unsigned)width : 1;
    unsigned client_height = height > 0 ? (unsigned)height : 1;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0; // black in the TrueColor window visual
    // The border pixel and colormap are given explicitly because a visual or depth other than the
    // root's cannot inherit them; the server would answer BadMatch.
    attributes.border_pixel = 0;
    attributes.colormap = setup->colormap;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
    // XCreateWindow returns an id before the server has judged the request, so only the sync at
    // the end of the trap shows whether it failed.
    X11BeginErrorTrap();
    Window xwindow =
        XCreateWindow(display, RootWindow(display, X11Screen()), x, y, client_width, client_height, 0, setup->depth,
                      InputOutput, setup->visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (X11EndErrorTrap() != 0 || !xwindow) {
        X11SayTrappedError("XCreateWindow");
        return nullptr;
    }

    SetCaption(setup, xwindow, window_name);
    XClassHint class_hint{};
    class_hint.res_name = const_cast<char*>(window_class->name.c_str());
    class_hint.res_class = const_cast<char*>(window_class->name.c_str());
    XSetClassHint(display, xwindow, &class_hint);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(display, xwindow, &wm_hints);
    SetFixedPlacement(xwindow, x, y, client_width, client_height);
    // Announcing this protocol makes the window manager send a close message; otherwise it would
    // typically cut the whole connection.
    Atom protocols = setup->wm_delete_window;
    XSetWMProtocols(display, xwindow, &protocols, 1);

    // The record must be listed and alive before WM_NCCREATE goes out, since the procedure may
    // pass the new handle to calls that look it up.
    windows.push_back(std::make_unique<WindowRecord>());
    WindowRecord* window = windows.back().get();
    device_contexts.push_back(std::make_unique<DcRecord>());
    device_contexts.back()->window = window;
    window->xwindow = xwindow;
    window->proc = window_class->wc.lpfnWndProc;
    window->dc = reinterpret_cast<HDC>(device_contexts.back().get());
    window->alive = true;
    if (cursor_count < 0)
        ApplyCursor(window);
    // Other clients see the named window by the time the procedure hears of it.
    XSync(display, False);

    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = (LONG)style;
    create.lpszName = window_name;
    create.lpszClass = class_name;
    create.dwExStyle = ex_style;
    if (!X11SendToProc(window, WM_NCCREATE, 0, (LPARAM)&create)) {
        // Windows still sends the last message of a window whose creation failed.
        X11SendToProc(window, WM_NCDESTROY, 0, 0);
        XDestroyWindow(display, xwindow);
        XSync(display, False);
        window->alive = false;
        return nullptr;
    }
    // Unlike a refused WM_NCCREATE, a refusal here takes the full path, so the procedure gets
    // WM_DESTROY as well as WM_NCDESTROY.
    if (X11SendToProc(window, WM_CREATE, 0, (LPARAM)&create) == -1) {
        X11DestroyWindow(window, false);
        return nullptr;
    }
    // The procedure may have destroyed its own window during WM_CREATE while still reporting
    // success.
    return window->alive ? X11HandleOf(window) : nullptr;
}

struct MapWait {
    Window xwindow;
    int wanted_type;
    bool destroyed;
};

// Takes the event the wait is for; sees, and leaves queued, the window's
// DestroyNotify, which the pump turns into WM_DESTROY.
static Bool IsMapWaitEnd(Display*, XEvent* event, XPointer arg)
{
    MapWait* wait = reinterpret_cast<MapWait*>(arg);
    if (event->xany.window != wait->xwindow)
        return False;
    if (event->type == DestroyNotify) {
        wait->destroyed = true;
        return False;
    }
    return event->type == wait->wanted_type;
}

static long long MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static MapWaitEnd last_map_wait_end = MAP_WAIT_NONE;

MapWaitEnd X11LastMapWaitEnd()
{
    return last_map_wait_end;
}

// Until the window is mapped (or unmapped), destroyed, or the limit passes.
// Other events stay queued for PeekMessageA.
static void WaitForMapState(WindowRecord* window, int wanted_type)
{
    MapWait wait{window->xwindow, wanted_type, false};
    long long deadline = MonotonicMs() + MAP_WAIT_LIMIT_MS;
    Display* display = X11Display();
    XEvent event;
    // Set in advance because the early returns below, for an expired deadline or a failed poll,
    // both report it.
    last_map_wait_end = MAP_WAIT_LIMIT;
    while (!XCheckIfEvent(display, &event, IsMapWaitEnd, reinterpret_cast<XPointer>(&wait))) {
        if (wait.destroyed) {
            last_map_wait_end = MAP_WAIT_DESTROYED;
            return;
        }
        // Recomputed on every turn so that unrelated events cannot extend the wait: 500 ms in,
        // poll gets at most 1500. A signal (EINTR) just starts another turn.
        long long remaining = deadline - MonotonicMs();
        if (remaining <= 0)
            return;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (poll(&connection, 1, (int)remaining) < 0 && errno != EINTR)
            return;
    }
    last_map_wait_end = MAP_WAIT_EVENT;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd_show)
{
    WindowRecord* window = X11FindLiveWindow(hwnd);
    if (!window)
        return FALSE;
    bool was_visible = window->visible;
    bool show = cmd_show != SW_HIDE;
    if (show == was_visible)
        return was_visible;
    // A request on a window another client destroyed fails; nothing comes then
    X11BeginErrorTrap();
    Display* display = X11Display();
    if (show)
        XMapWindow(display, window->xwindow);
    else
        XUnmapWindow(display, window->xwindow);
    if (X11EndErrorTrap() == 0)
        WaitForMapState(window, show ? MapNotify : UnmapNotify);
    // Records what was asked for, even if the request failed or the wait ran out, so repeating the
    // same call returns early.
    window->visible = show;
    X11SendToProc(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return was_visible;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    WindowRecord* window = X11FindLiveWindow(hwnd);
    if (!window)
        return FALSE;
    // Sent directly, so the procedure has painted by the time this returns; a WM_PAINT already
    // queued stays there.
    X11SendToProc(window, WM_PAINT, 0, 0);
    return TRUE;
}

int WINAPI ShowCursor(BOOL show)
{
    int previous = cursor_count;
    cursor_count += show ? 1 : -1;
    Display* display = X11Display();
    // Only crossing zero changes anything on screen: 0 to -1 hides, -1 to -2 does nothing, -1 to 0
    // shows. Before the display opens just the count changes, and CreateWindowExA applies it
    // later.
    if (display && (previous < 0) != (cursor_count < 0)) {
        for (const auto& window : windows) {
            if (window->alive)
                ApplyCursor(window.get());
        }
        XFlush(display);
    }
    return cursor_count;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR module_name)
{
    return module_name ? nullptr : &module_record;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR icon_name)
{
    return !instance && icon_name == MAKEINTRESOURCEA(STOCK_RESOURCE_ID) ? &application_icon_record : nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursor_name)
{
    return !instance && cursor_name == MAKEINTRESOURCEA(STOCK_RESOURCE_ID) ? &arrow_cursor_record : nullptr;
}

HGDIOBJ WINAPI GetStockObject(int object)
{
    return object == BLACK_BRUSH ? &black_brush_record : nullptr;
}

HDC WINAPI GetDC(HWND hwnd)
{
    WindowRecord* window = X11FindLiveWindow(hwnd);
    // The same DC is returned on every call for as long as the window lives.
    return window ? window->dc : nullptr;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
    WindowRecord* window = X11FindLiveWindow(hwnd);
    if (!window)
        return FALSE;
    // A live window means the display is open: this only hands back its setup
    SetCaption(X11OpenDisplay(), window->xwindow, text);
    XFlush(X11Display());
    return TRUE;
}
