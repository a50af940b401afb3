/*
 * Drives test windows from two sides and records the result. Windows are created through the
 * Win32-style calls. Messages reaching the window procedure land in seen, while those PumpUntil
 * takes off the queue land in retrieved before any dispatch. The observer connection finds the
 * same windows by name in the X tree and sends them events, each followed by an XSync so the
 * server has handled it on return. Platform::SetUp has to run first: it opens the observer once
 * per process and clears both records and the forced failure, but leaves create_seen as it was.
 */
#include "tests/platform/test_window.h"

#include <cstdlib>
#include <cstring>

#include <X11/extensions/XTest.h>

std::vector<Seen> seen;
std::vector<MSG> retrieved;
CreateSeen create_seen;
UINT fail_message = 0;
LRESULT fail_result = 0;

Display* observer = nullptr;

LRESULT CALLBACK TestProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Recording comes before the failure check, so a message that is made to fail still appears in
    // seen.
    seen.push_back(Seen{hwnd, message, wparam, lparam});
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // The CREATESTRUCTA is only valid during this message, so the caption is copied into a
        // string, a null one as empty. The create parameter is kept as a bare pointer.
        create_seen = CreateSeen{create->x,
                                 create->y,
                                 create->cx,
                                 create->cy,
                                 create->lpszName ? create->lpszName : "",
                                 create->lpCreateParams};
    }
    // Zero switches the forced answer off, so WM_NULL, which is 0, cannot be made to fail.
    if (fail_message != 0 && message == fail_message)
        return fail_result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

WNDCLASSEXA TestClass(LPCSTR name)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_CLASSDC;
    wc.lpfnWndProc = TestProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = name;
    return wc;
}

std::string UniqueName(const char* base)
{
    // One counter serves every base name: "A" and then "B" give "A#1" and "B#2".
    static int serial = 0;
    return std::string(base) + "#" + std::to_string(++serial);
}

HWND CreateTestWindow(const char* class_base, LPCSTR caption, int x, int y, int width, int height)
{
    std::string class_name = UniqueName(class_base);
    WNDCLASSEXA wc = TestClass(class_name.c_str());
    if (!RegisterClassExA(&wc))
        return nullptr;
    return CreateWindowExA(WS_EX_APPWINDOW, class_name.c_str(), caption, TEST_STYLE, x, y, width, height, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

void CloseTestWindow(HWND hwnd)
{
    // Calling DefWindowProcA directly goes past TestProc, so this WM_CLOSE is not recorded and
    // fail_message cannot hold it back.
    DefWindowProcA(hwnd, WM_CLOSE, 0, 0);
}

static Window FindNamed(Window parent, const char* name)
{
    Window root = 0, parent_of = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(observer, parent, &root, &parent_of, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* window_name = nullptr;
        if (XFetchName(observer, children[i], &window_name) && window_name) {
            if (std::strcmp(window_name, name) == 0)
                found = children[i];
            XFree(window_name);
        }
        // The search is depth first and stops at the first match, so windows open at the same time
        // need different captions.
        if (!found)
            found = FindNamed(children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

Window XWindowNamed(const char* caption)
{
    XSync(observer, False);
    return FindNamed(DefaultRootWindow(observer), caption);
}

void ShowTestWindow(const char* class_base, const char* caption, int x, int y, int width, int height,
                    ShownWindow* shown)
{
    *shown = ShownWindow{};
    // The result goes through a pointer because the ASSERT macros return from the function, which
    // must therefore be void.
    shown->hwnd = CreateTestWindow(class_base, caption, x, y, width, height);
    ASSERT_NE(shown->hwnd, nullptr) << caption;
    ShowWindow(shown->hwnd, SW_SHOW);
    shown->xwindow = XWindowNamed(caption);
    ASSERT_NE(shown->xwindow, 0u) << caption;
}

PIXELFORMATDESCRIPTOR TestPixelFormat()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// The event goes to the window alone and leaves the server's keyboard state untouched. A test that
// needs a key to be really down uses PressKey instead.
void SendKey(Window window, KeySym keysym, unsigned state, bool press)
{
    XKeyEvent key{};
    key.type = press ? KeyPress : KeyRelease;
    key.display = observer;
    key.window = window;
    key.root = DefaultRootWindow(observer);
    key.time = CurrentTime;
    key.x = key.y = key.x_root = key.y_root = 1;
    key.state = state;
    key.keycode = XKeysymToKeycode(observer, keysym);
    key.same_screen = True;
    XEvent event{};
    event.xkey = key;
    XSendEvent(observer, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    XSync(observer, False);
}

void SendDeleteWindow(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(observer, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(observer, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the server delivers the event to the client that created the window,
    // whatever events that client selected.
    XSendEvent(observer, window, False, NoEventMask, &event);
    XSync(observer, False);
}

void PressKey(KeySym keysym, bool press)
{
    KeyCode keycode = XKeysymToKeycode(observer, keysym);
    ASSERT_NE(keycode, 0) << XKeysymToString(keysym);
    XTestFakeKeyEvent(observer, keycode, press ? True : False, 0);
    XSync(observer, False);
}

bool PumpUntil(const std::function<bool()>& done, bool dispatch)
{
    for (int round = 0; round < 200; ++round) {
        if (done())
            return true;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            retrieved.push_back(msg);
            if (dispatch) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        XSync(observer, False);
    }
    // The last drain may be what satisfies done(), so it is asked once more after the 200 rounds.
    return done();
}

bool Retrieved(UINT message, WPARAM wparam)
{
    for (const MSG& msg : retrieved) {
        if (msg.message == message && msg.wParam == wparam)
            return true;
    }
    return false;
}

bool WasSent(UINT message)
{
    for (const Seen& s : seen) {
        if (s.message == message)
            return true;
    }
    return false;
}

std::vector<UINT> SeenMessagesExcept(UINT skipped)
{
    std::vector<UINT> messages;
    for (const Seen& s : seen) {
        if (s.message != skipped)
            messages.push_back(s.message);
    }
    return messages;
}

void Platform::SetUp()
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "platform_tests needs DISPLAY set to a running X server";
    if (!observer)
        observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr) << "cannot open DISPLAY=" << std::getenv("DISPLAY");
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The records are cleared after the drain, so leftovers from an earlier test, and anything
    // recorded while draining them, are dropped too.
    seen.clear();
    retrieved.clear();
    fail_message = 0;
    fail_result = 0;
}
