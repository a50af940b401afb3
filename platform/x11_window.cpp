// Win32 windows, messages and keyboard over Xlib: one display, one thread, one
// posted-message queue.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <strings.h>
#include <time.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "x11_state.h"

struct ClassRecord {
    std::string name;
    WNDCLASSEXA wc;
    ATOM atom;
};

// A key the layer knows: its X keysym, Windows virtual key, and for the keys
// Windows calls extended, their set-1 scan code (0 otherwise).
struct KeyName {
    KeySym keysym;
    UINT vk;
    unsigned extended_scan;
};

static const KeyName KEY_NAMES[] = {
    {XK_Escape, VK_ESCAPE, 0},
    {XK_space, VK_SPACE, 0},
    {XK_Return, VK_RETURN, 0},
    {XK_KP_Enter, VK_RETURN, 0x1C},
    {XK_Tab, VK_TAB, 0},
    {XK_ISO_Left_Tab, VK_TAB, 0},
    {XK_BackSpace, VK_BACK, 0},
    {XK_Left, VK_LEFT, 0x4B},
    {XK_Up, VK_UP, 0x48},
    {XK_Right, VK_RIGHT, 0x4D},
    {XK_Down, VK_DOWN, 0x50},
    {XK_Shift_L, VK_SHIFT, 0},
    {XK_Shift_R, VK_SHIFT, 0},
    {XK_Control_L, VK_CONTROL, 0},
    {XK_Control_R, VK_CONTROL, 0x1D},
    {XK_Alt_L, VK_MENU, 0},
    {XK_Alt_R, VK_MENU, 0x38},
    {XK_Meta_L, VK_MENU, 0},
    {XK_Meta_R, VK_MENU, 0x38},
    {XK_F1, VK_F1, 0},
    {XK_F2, VK_F2, 0},
    {XK_F3, VK_F3, 0},
    {XK_F4, VK_F4, 0},
    {XK_F5, VK_F5, 0},
    {XK_F6, VK_F6, 0},
    {XK_F7, VK_F7, 0},
    {XK_F8, VK_F8, 0},
    {XK_F9, VK_F9, 0},
    {XK_F10, VK_F10, 0},
    {XK_F11, VK_F11, 0},
    {XK_F12, VK_F12, 0},
};

// Class atoms live where Windows puts them, above the integer-atom range.
static const ATOM FIRST_CLASS_ATOM = 0xC000;
static const int STOCK_RESOURCE_ID = 32512;

static Display* display = nullptr;
static int screen = 0;
static Visual* window_visual = nullptr;
static int window_depth = 0;
static Colormap window_colormap = 0;
static Atom wm_protocols_atom = 0;
static Atom wm_delete_window_atom = 0;
static Atom net_wm_name_atom = 0;
static Atom utf8_string_atom = 0;
static Cursor blank_cursor = 0;

static std::deque<ClassRecord> classes;
static ATOM next_class_atom = FIRST_CLASS_ATOM;
static std::vector<std::unique_ptr<WindowRecord>> windows;
static std::vector<std::unique_ptr<DcRecord>> device_contexts;

static std::deque<MSG> posted_messages;
static bool quit_posted = false;
static int quit_exit_code = 0;

static int cursor_count = 0;

// Per X keycode, the virtual key it produces (0 if none).
static UINT vk_of_keycode[256];
// Per virtual key: held now (for the previous-state bit), and the character its
// last press produced (for TranslateMessage).
static bool vk_held[256];
static unsigned char vk_char[256];

static HINSTANCE__ module_record;
static HICON__ application_icon_record;
static HICON__ arrow_cursor_record;
static HBRUSH__ black_brush_record;

static int trapped_error_code = 0;
static XErrorHandler previous_error_handler = nullptr;

static int TrapError(Display*, XErrorEvent* event)
{
    if (trapped_error_code == 0)
        trapped_error_code = event->error_code;
    return 0;
}

void X11BeginErrorTrap()
{
    XSync(display, False);
    trapped_error_code = 0;
    previous_error_handler = XSetErrorHandler(TrapError);
}

int X11EndErrorTrap()
{
    XSync(display, False);
    XSetErrorHandler(previous_error_handler);
    return trapped_error_code;
}

Display* X11Display()
{
    return display;
}
int X11Screen()
{
    return screen;
}
VisualID X11WindowVisual()
{
    return window_visual ? XVisualIDFromVisual(window_visual) : 0;
}

static DWORD TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (DWORD)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static bool IsIntResource(LPCSTR name)
{
    return ((uintptr_t)name >> 16) == 0;
}

static ClassRecord* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (ClassRecord& record : classes) {
        if (IsIntResource(name) ? record.atom == (ATOM)(uintptr_t)name : strcasecmp(record.name.c_str(), name) == 0)
            return &record;
    }
    return nullptr;
}

static WindowRecord* FindLiveWindow(HWND hwnd)
{
    for (const auto& record : windows) {
        if (reinterpret_cast<HWND>(record.get()) == hwnd)
            return record->alive ? record.get() : nullptr;
    }
    return nullptr;
}

static WindowRecord* FindXWindow(Window xwindow)
{
    for (const auto& record : windows) {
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

static HWND HandleOf(WindowRecord* window)
{
    return reinterpret_cast<HWND>(window);
}

static LRESULT SendToProc(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return window->proc(HandleOf(window), message, wparam, lparam);
}

static void Post(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam, POINT pt)
{
    MSG msg{};
    msg.hwnd = window ? HandleOf(window) : nullptr;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = TickCount();
    msg.pt = pt;
    posted_messages.push_back(msg);
}

static UINT VkFromKeysym(KeySym keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return 'A' + (UINT)(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return 'A' + (UINT)(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return '0' + (UINT)(keysym - XK_0);
    for (const KeyName& key : KEY_NAMES) {
        if (key.keysym == keysym)
            return key.vk;
    }
    return 0;
}

static unsigned ExtendedScan(KeySym keysym)
{
    for (const KeyName& key : KEY_NAMES) {
        if (key.keysym == keysym)
            return key.extended_scan;
    }
    return 0;
}

// Fills vk_of_keycode from the first (unshifted) keysym of every keycode, so that
// key events and GetAsyncKeyState agree on what a keycode is.
static void LoadKeyboardMap()
{
    std::memset(vk_of_keycode, 0, sizeof vk_of_keycode);
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    int per_keycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(display, (KeyCode)min_keycode, max_keycode - min_keycode + 1, &per_keycode);
    if (!keysyms)
        return;
    for (int keycode = min_keycode; keycode <= max_keycode && keycode < 256; ++keycode) {
        vk_of_keycode[keycode] = VkFromKeysym(keysyms[(keycode - min_keycode) * per_keycode]);
    }
    XFree(keysyms);
}

static bool OpenDisplay()
{
    if (display)
        return true;
    Display* opened = XOpenDisplay(nullptr);
    if (!opened)
        return false;
    display = opened;
    screen = DefaultScreen(display);
    wm_protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
    wm_delete_window_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    net_wm_name_atom = XInternAtom(display, "_NET_WM_NAME", False);
    utf8_string_atom = XInternAtom(display, "UTF8_STRING", False);
    // Held keys then repeat as presses only, as on Windows, instead of
    // release/press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    LoadKeyboardMap();
    window_visual = GlxPickWindowVisual(display, screen, &window_depth);
    if (!window_visual) {
        window_visual = DefaultVisual(display, screen);
        window_depth = DefaultDepth(display, screen);
    }
    window_colormap = XCreateColormap(display, RootWindow(display, screen), window_visual, AllocNone);
    return true;
}

static Cursor BlankCursor()
{
    if (!blank_cursor) {
        char bits[1] = {0};
        Pixmap pixmap = XCreateBitmapFromData(display, RootWindow(display, screen), bits, 1, 1);
        XColor black{};
        blank_cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(display, pixmap);
    }
    return blank_cursor;
}

static void ApplyCursor(WindowRecord* window)
{
    if (cursor_count < 0)
        XDefineCursor(display, window->xwindow, BlankCursor());
    else
        XUndefineCursor(display, window->xwindow);
}

static void DropQueuedMessages(HWND hwnd)
{
    for (auto it = posted_messages.begin(); it != posted_messages.end();) {
        it = it->hwnd == hwnd ? posted_messages.erase(it) : it + 1;
    }
}

static void DestroyWindowRecord(WindowRecord* window)
{
    if (!window->alive || window->destroying)
        return;
    window->destroying = true;
    SendToProc(window, WM_DESTROY, 0, 0);
    SendToProc(window, WM_NCDESTROY, 0, 0);
    GlxReleaseWindow(window);
    XDestroyWindow(display, window->xwindow);
    // Synchronous, as on Windows: other clients no longer see it on return.
    XSync(display, False);
    window->alive = false;
    DropQueuedMessages(HandleOf(window));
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

static void SetCaption(Window xwindow, LPCSTR caption)
{
    const char* text = caption ? caption : "";
    XStoreName(display, xwindow, text);
    XChangeProperty(display, xwindow, net_wm_name_atom, utf8_string_atom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), (int)std::strlen(text));
}

static void SetFixedPlacement(Window xwindow, int x, int y, unsigned width, unsigned height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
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
    if (!OpenDisplay())
        return nullptr;

    unsigned client_width = width > 0 ? (unsigned)width : 1;
    unsigned client_height = height > 0 ? (unsigned)height : 1;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0; // black in the TrueColor window visual
    attributes.border_pixel = 0;
    attributes.colormap = window_colormap;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
    X11BeginErrorTrap();
    Window xwindow =
        XCreateWindow(display, RootWindow(display, screen), x, y, client_width, client_height, 0, window_depth,
                      InputOutput, window_visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (X11EndErrorTrap() != 0 || !xwindow)
        return nullptr;

    SetCaption(xwindow, window_name);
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
    XSetWMProtocols(display, xwindow, &wm_delete_window_atom, 1);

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
    if (!SendToProc(window, WM_NCCREATE, 0, (LPARAM)&create)) {
        // Windows still sends the last message of a window whose creation failed.
        SendToProc(window, WM_NCDESTROY, 0, 0);
        XDestroyWindow(display, xwindow);
        XSync(display, False);
        window->alive = false;
        return nullptr;
    }
    if (SendToProc(window, WM_CREATE, 0, (LPARAM)&create) == -1) {
        DestroyWindowRecord(window);
        return nullptr;
    }
    return window->alive ? HandleOf(window) : nullptr;
}

static Bool IsStructureEventFor(Display*, XEvent* event, XPointer arg)
{
    const XEvent* wanted = reinterpret_cast<const XEvent*>(arg);
    return event->type == wanted->type && event->xany.window == wanted->xany.window;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd_show)
{
    WindowRecord* window = FindLiveWindow(hwnd);
    if (!window)
        return FALSE;
    bool was_visible = window->visible;
    bool show = cmd_show != SW_HIDE;
    if (show == was_visible)
        return was_visible;
    XEvent wanted{};
    wanted.type = show ? MapNotify : UnmapNotify;
    wanted.xany.window = window->xwindow;
    if (show)
        XMapWindow(display, window->xwindow);
    else
        XUnmapWindow(display, window->xwindow);
    // Other events stay queued for PeekMessageA.
    XEvent event;
    XIfEvent(display, &event, IsStructureEventFor, reinterpret_cast<XPointer>(&wanted));
    window->visible = show;
    SendToProc(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return was_visible;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    WindowRecord* window = FindLiveWindow(hwnd);
    if (!window)
        return FALSE;
    SendToProc(window, WM_PAINT, 0, 0);
    return TRUE;
}

int WINAPI ShowCursor(BOOL show)
{
    int previous = cursor_count;
    cursor_count += show ? 1 : -1;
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

static LPARAM KeyLParam(const XKeyEvent& key, KeySym keysym, bool alt, bool was_down, bool released)
{
    unsigned extended_scan = ExtendedScan(keysym);
    // X keycodes are evdev codes + 8; evdev codes below 89 are set-1 scan codes.
    unsigned evdev = key.keycode >= 8 ? key.keycode - 8 : 0;
    unsigned scan = extended_scan ? extended_scan : (evdev < 89 ? evdev : 0);
    DWORD bits = 1u | (scan << 16);
    if (extended_scan)
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    if (was_down)
        bits |= 1u << 30;
    if (released)
        bits |= 1u << 31;
    return (LPARAM)bits;
}

static void OnKey(XKeyEvent& key, bool pressed)
{
    WindowRecord* window = FindXWindow(key.window);
    if (!window || key.keycode >= 256)
        return;
    UINT vk = vk_of_keycode[key.keycode];
    if (vk == 0)
        return;
    if (pressed) {
        char text[8] = {0};
        KeySym typed = 0;
        int length = XLookupString(&key, text, sizeof text, &typed, nullptr);
        vk_char[vk] = length == 1 ? (unsigned char)text[0] : 0;
    }
    KeySym keysym = XLookupKeysym(&key, 0);
    bool alt = (key.state & Mod1Mask) != 0 || (pressed && vk == VK_MENU);
    // F10 is the menu key: Windows reports it as a system key even without Alt.
    bool system_key = alt || vk == VK_F10;
    UINT message = pressed ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system_key ? WM_SYSKEYUP : WM_KEYUP);
    POINT pt{key.x_root, key.y_root};
    Post(window, message, vk, KeyLParam(key, keysym, alt, pressed ? vk_held[vk] : true, !pressed), pt);
    vk_held[vk] = pressed;
}

static bool PaintQueued(HWND hwnd)
{
    for (const MSG& msg : posted_messages) {
        if (msg.hwnd == hwnd && msg.message == WM_PAINT)
            return true;
    }
    return false;
}

static void OnEvent(XEvent& event)
{
    switch (event.type) {
    case KeyPress:
        OnKey(event.xkey, true);
        break;
    case KeyRelease:
        OnKey(event.xkey, false);
        break;
    case Expose: {
        WindowRecord* window = FindXWindow(event.xexpose.window);
        // Windows folds all invalidation into one pending WM_PAINT.
        if (window && event.xexpose.count == 0 && !PaintQueued(HandleOf(window)))
            Post(window, WM_PAINT, 0, 0, POINT{0, 0});
        break;
    }
    case ClientMessage: {
        WindowRecord* window = FindXWindow(event.xclient.window);
        if (window && event.xclient.message_type == wm_protocols_atom &&
            (Atom)event.xclient.data.l[0] == wm_delete_window_atom)
            SendToProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    case FocusOut:
        // Releases that happen elsewhere never reach us.
        std::memset(vk_held, 0, sizeof vk_held);
        break;
    case MappingNotify:
        if (event.xmapping.request == MappingKeyboard) {
            XRefreshKeyboardMapping(&event.xmapping);
            LoadKeyboardMap();
        }
        break;
    default:
        break;
    }
}

static void PumpXEvents()
{
    if (!display)
        return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        OnEvent(event);
    }
}

static bool Matches(const MSG& msg, HWND hwnd, UINT filter_min, UINT filter_max)
{
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd)
            return false;
    } else if (hwnd && msg.hwnd != hwnd) {
        return false;
    }
    if (filter_min == 0 && filter_max == 0)
        return true;
    return msg.message >= filter_min && msg.message <= filter_max;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove)
{
    if (!msg)
        return FALSE;
    PumpXEvents();
    for (auto it = posted_messages.begin(); it != posted_messages.end(); ++it) {
        if (Matches(*it, hwnd, filter_min, filter_max)) {
            *msg = *it;
            if (remove & PM_REMOVE)
                posted_messages.erase(it);
            return TRUE;
        }
    }
    // WM_QUIT is a flag, not a queue entry: it comes out once nothing else
    // does, whatever the filter.
    if (quit_posted) {
        MSG quit{};
        quit.message = WM_QUIT;
        quit.wParam = (WPARAM)quit_exit_code;
        quit.time = TickCount();
        *msg = quit;
        if (remove & PM_REMOVE)
            quit_posted = false;
        return TRUE;
    }
    return FALSE;
}

static bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    if (!msg || !IsKeyMessage(msg->message))
        return FALSE;
    bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    unsigned char character = msg->wParam < 256 ? vk_char[msg->wParam] : 0;
    WindowRecord* window = FindLiveWindow(msg->hwnd);
    if (down && character && window) {
        MSG char_msg = *msg;
        char_msg.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        char_msg.wParam = character;
        // Posted messages come before input on Windows, so the character is
        // read before any key message already queued.
        auto at = posted_messages.begin();
        while (at != posted_messages.end() && !IsKeyMessage(at->message))
            ++at;
        posted_messages.insert(at, char_msg);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    WindowRecord* window = FindLiveWindow(msg->hwnd);
    if (!window)
        return 0;
    return SendToProc(window, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WindowRecord* window = FindLiveWindow(hwnd);
    (void)lparam;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SYSCOMMAND:
        if (window && (wparam & 0xFFF0) == SC_CLOSE)
            SendToProc(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        if (window)
            DestroyWindowRecord(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (window && wparam == VK_F4)
            SendToProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        return 0;
    }
}

void WINAPI PostQuitMessage(int exit_code)
{
    quit_posted = true;
    quit_exit_code = exit_code;
}

SHORT WINAPI GetAsyncKeyState(int vkey)
{
    if (!display || vkey <= 0 || vkey >= 256)
        return 0;
    char keys[32];
    XQueryKeymap(display, keys);
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (vk_of_keycode[keycode] == (UINT)vkey && (keys[keycode / 8] & (1 << (keycode % 8))))
            return (SHORT)0x8000;
    }
    return 0;
}

HDC WINAPI GetDC(HWND hwnd)
{
    WindowRecord* window = FindLiveWindow(hwnd);
    return window ? window->dc : nullptr;
}
