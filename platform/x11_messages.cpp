// The posted-message queue, the X event pump that fills it, and the Win32 calls
// that read, translate and dispatch its messages.
#include <X11/Xlib.h>
#include <time.h>

#include <deque>

#include "platform/x11_state.h"

static std::deque<MSG> posted_messages;
static bool quit_posted = false;
static int quit_exit_code = 0;

static DWORD TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (DWORD)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void X11PostMessage(WindowRecord* window, UINT message, WPARAM wparam, LPARAM lparam, POINT pt)
{
    MSG msg{};
    msg.hwnd = window ? X11HandleOf(window) : nullptr;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = TickCount();
    msg.pt = pt;
    posted_messages.push_back(msg);
}

void X11DropQueuedMessages(HWND hwnd)
{
    for (auto it = posted_messages.begin(); it != posted_messages.end();) {
        it = it->hwnd == hwnd ? posted_messages.erase(it) : it + 1;
    }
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
        X11OnKey(event.xkey, true);
        break;
    case KeyRelease:
        X11OnKey(event.xkey, false);
        break;
    case Expose: {
        WindowRecord* window = X11FindXWindow(event.xexpose.window);
        // Windows folds all invalidation into one pending WM_PAINT.
        if (window && event.xexpose.count == 0 && !PaintQueued(X11HandleOf(window)))
            X11PostMessage(window, WM_PAINT, 0, 0, POINT{0, 0});
        break;
    }
    case ClientMessage: {
        WindowRecord* window = X11FindXWindow(event.xclient.window);
        if (window && X11IsDeleteWindowRequest(event.xclient))
            X11SendToProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    case DestroyNotify: {
        // Another client destroyed the window (our own destruction has already
        // marked it dead): to the procedure it is destroyed as on Windows.
        WindowRecord* window = X11FindXWindow(event.xdestroywindow.window);
        if (window)
            X11DestroyWindow(window, true);
        break;
    }
    case ButtonPress: {
        // Button 1 is the left; the position in the client area, x in the low word
        WindowRecord* window = X11FindXWindow(event.xbutton.window);
        if (window && event.xbutton.button == Button1) {
            LPARAM position = (LPARAM)(((unsigned)event.xbutton.y & 0xFFFF) << 16 | ((unsigned)event.xbutton.x & 0xFFFF));
            X11PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, position,
                           POINT{(LONG)event.xbutton.x_root, (LONG)event.xbutton.y_root});
        }
        break;
    }
    case FocusOut:
        X11OnFocusOut();
        break;
    case MappingNotify:
        X11OnKeyboardMapping(event.xmapping);
        break;
    case GenericEvent:
        X11OnGenericEvent(event);
        break;
    default:
        break;
    }
}

static void PumpXEvents()
{
    Display* display = X11Display();
    if (!display)
        return;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        OnEvent(event);
    }
}

// NOTE: no window or message filter: the programs read the whole queue
// (NULL, 0, 0), so the filter arguments are not looked at.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT remove)
{
    if (!msg)
        return FALSE;
    PumpXEvents();
    if (!posted_messages.empty()) {
        *msg = posted_messages.front();
        if (remove & PM_REMOVE)
            posted_messages.pop_front();
        return TRUE;
    }
    // WM_QUIT is a flag, not a queue entry: it comes out once nothing else does.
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
    unsigned char character = X11KeyCharacter(msg->wParam);
    WindowRecord* window = X11FindLiveWindow(msg->hwnd);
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
    WindowRecord* window = X11FindLiveWindow(msg->hwnd);
    if (!window)
        return 0;
    return X11SendToProc(window, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WindowRecord* window = X11FindLiveWindow(hwnd);
    (void)lparam;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SYSCOMMAND:
        if (window && (wparam & 0xFFF0) == SC_CLOSE)
            X11SendToProc(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        if (window)
            X11DestroyWindow(window, false);
        return 0;
    case WM_SYSKEYDOWN:
        if (window && wparam == VK_F4)
            X11SendToProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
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
