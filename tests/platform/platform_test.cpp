// The Win32/WGL layer against a real X server. A second X connection (the
// observer) looks at the windows from outside and sends them events, as a
// window manager or a user would.
// NOTE: gtest before Xlib, which defines None and Bool as macros; win32.h
// before GL/glx.h, whose gl.h would otherwise define APIENTRY first.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "win32.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace {

// Calls the Win32 functions as a program would and checks them from two sides: what they return
// and send to TestProc, and what a separate X connection sees on the server. TestProc logs into
// seen, and PumpUntil logs what PeekMessageA hands out into retrieved. The Platform fixture opens
// the observer connection and clears those logs before each of its tests. A typical test creates a
// window, finds its X window by caption, sends it events and pumps until the expected message
// arrives.
struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// A copy of what WM_NCCREATE pointed to, since that structure need not outlive the message. The
// name is held as a string for the same reason.
struct CreateSeen {
    int x, y, cx, cy;
    std::string name;
    LPVOID param;
};

// What the test window procedure was sent or dispatched, in order.
std::vector<Seen> seen;
// What PeekMessageA handed out, in order.
std::vector<MSG> retrieved;
// Overwritten by each WM_NCCREATE and not cleared between tests, so it describes the latest window
// created.
CreateSeen create_seen;
// A message the procedure answers with fail_result instead of DefWindowProcA.
UINT fail_message = 0;
// Read only while fail_message is set. Zero is a usable answer too: it refuses WM_NCCREATE but
// lets WM_CREATE succeed.
LRESULT fail_result = 0;

// Opened by the first fixture test that runs and then kept for the rest of the process.
Display* observer = nullptr;

// Logs before it answers, so a message that is refused still appears in seen. The rest goes to
// DefWindowProcA, which the closing tests depend on: that is where WM_CLOSE turns into
// destruction.
LRESULT CALLBACK TestProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    seen.push_back(Seen{hwnd, message, wparam, lparam});
    // For this message lparam points to the creation data; for others it means something else and
    // must not be read this way.
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        create_seen = CreateSeen{create->x,
                                 create->y,
                                 create->cx,
                                 create->cy,
                                 create->lpszName ? create->lpszName : "",
                                 create->lpCreateParams};
    }
    if (fail_message != 0 && message == fail_message)
        return fail_result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The class keeps the caller's pointer to the name, so the string must stay alive until the class
// has been registered.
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

// There is no WS_THICKFRAME, so the window cannot be resized by its border; the main window test
// expects equal minimum and maximum sizes for this style.
const DWORD TEST_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// Classes live as long as the process: each use gets a fresh name, so tests
// also pass when repeated.
std::string UniqueName(const char* base)
{
    // One counter serves all base names, so a name is not repeated within the process even when
    // two tests share a base.
    static int serial = 0;
    return std::string(base) + "#" + std::to_string(++serial);
}

// Registers a class of its own for the caller and creates a window of it.
HWND CreateTestWindow(const char* class_base, LPCSTR caption, int x, int y, int width, int height)
{
    // Kept in a local because both the registration and the creation below borrow its pointer.
    std::string class_name = UniqueName(class_base);
    WNDCLASSEXA wc = TestClass(class_name.c_str());
    if (!RegisterClassExA(&wc))
        return nullptr;
    return CreateWindowExA(WS_EX_APPWINDOW, class_name.c_str(), caption, TEST_STYLE, x, y, width, height, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// NOTE: there is no DestroyWindow in the layer; closing is what destroys.
void CloseTestWindow(HWND hwnd)
{
    // Goes straight to the default procedure and past TestProc, so this WM_CLOSE itself is not
    // logged in seen.
    DefWindowProcA(hwnd, WM_CLOSE, 0, 0);
}

// Searches depth first through the whole tree below parent, because a window manager may have put
// the window inside a frame of its own. Returns the first window whose name matches exactly, or 0,
// also when the tree cannot be read.
Window FindNamed(Window parent, const char* name)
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
            // The name and the list of children are allocated by Xlib, so both are handed back
            // with XFree.
            XFree(window_name);
        }
        if (!found)
            found = FindNamed(children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

// The X window the layer made for a caption, 0 if there is none.
Window XWindowNamed(const char* caption)
{
    XSync(observer, False);
    return FindNamed(DefaultRootWindow(observer), caption);
}

// Sends a made-up key event to one window. The server's own keyboard state does not change, and
// modifiers such as Alt are just claimed in the state field, which is enough for message tests but
// not for GetAsyncKeyState.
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
    // The keycode is looked up in the server's mapping, so the tests do not depend on one keyboard
    // layout.
    key.keycode = XKeysymToKeycode(observer, keysym);
    key.same_screen = True;
    XEvent event{};
    event.xkey = key;
    XSendEvent(observer, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    // Xlib buffers requests; the round trip makes sure the event has left before the layer is
    // asked for messages.
    XSync(observer, False);
}

// Builds the client message a window manager sends when the user clicks the close button: type
// WM_PROTOCOLS, with WM_DELETE_WINDOW as the first of its 32-bit items.
void SendDeleteWindow(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(observer, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(observer, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, here the layer.
    XSendEvent(observer, window, False, NoEventMask, &event);
    XSync(observer, False);
}

// Pumps the layer's queue, a bounded number of rounds, until done() holds.
// Each round drains the queue, then makes an observer round trip so events
// sent by the observer have reached the layer's connection.
bool PumpUntil(const std::function<bool()>& done, bool dispatch = true)
{
    // The bound turns an event that never comes into a failed test instead of a hang.
    for (int round = 0; round < 200; ++round) {
        if (done())
            return true;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            retrieved.push_back(msg);
            // Without dispatch, the window procedure sees only what PeekMessageA sends by itself.
            if (dispatch) {
                // Translation comes before dispatch, as in a normal message loop, so the character
                // is queued before the key's own handling can close the window or post more.
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        XSync(observer, False);
    }
    // The last round pumped after its check, so the condition is tested once more.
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

// The callers leave out WM_PAINT, whose number and place depend on when the server exposes the
// window.
std::vector<UINT> SeenMessagesExcept(UINT skipped)
{
    std::vector<UINT> messages;
    for (const Seen& s : seen) {
        if (s.message != skipped)
            messages.push_back(s.message);
    }
    return messages;
}

class Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so the tests can use
        // observer without checking it.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "platform_tests needs DISPLAY set to a running X server";
        if (!observer)
            observer = XOpenDisplay(nullptr);
        ASSERT_NE(observer, nullptr) << "cannot open DISPLAY=" << std::getenv("DISPLAY");
        MSG msg;
        // Throws away what an earlier test left in the queue. The lists are cleared after it,
        // because PeekMessageA may itself send messages to the procedure.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        seen.clear();
        retrieved.clear();
        fail_message = 0;
        fail_result = 0;
    }
};

TEST(PlatformHandles, StockHandlesAreStableAndUnknownOnesNull)
{
    // The handle comes from a function and not as a value, so that it can be asked for twice and
    // compared.
    struct Case {
        const char* what;
        std::function<const void*()> get;
        bool expect_null;
    };
    // The rows with a null result include a stock icon asked for with a module handle: stock icons
    // belong to the null module.
    const Case cases[] = {
        {"GetModuleHandleA(NULL)", [] { return (const void*)GetModuleHandleA(nullptr); }, false},
        {"GetModuleHandleA(other)", [] { return (const void*)GetModuleHandleA("other.dll"); }, true},
        {"LoadIconA(IDI_APPLICATION)", [] { return (const void*)LoadIconA(nullptr, IDI_APPLICATION); }, false},
        {"LoadIconA(1)", [] { return (const void*)LoadIconA(nullptr, MAKEINTRESOURCEA(1)); }, true},
        {"LoadIconA(module, IDI_APPLICATION)",
         [] { return (const void*)LoadIconA(GetModuleHandleA(nullptr), IDI_APPLICATION); }, true},
        {"LoadCursorA(IDC_ARROW)", [] { return (const void*)LoadCursorA(nullptr, IDC_ARROW); }, false},
        {"LoadCursorA(7)", [] { return (const void*)LoadCursorA(nullptr, MAKEINTRESOURCEA(7)); }, true},
        {"GetStockObject(BLACK_BRUSH)", [] { return (const void*)GetStockObject(BLACK_BRUSH); }, false},
        {"GetStockObject(1234)", [] { return (const void*)GetStockObject(1234); }, true},
    };
    for (const Case& c : cases) {
        const void* first = c.get();
        EXPECT_EQ(first == nullptr, c.expect_null) << c.what;
        EXPECT_EQ(c.get(), first) << c.what << " is not stable";
    }
    // IDI_APPLICATION and IDC_ARROW are the same number in Windows, so handles made from the
    // number alone would be equal here.
    EXPECT_NE((const void*)LoadIconA(nullptr, IDI_APPLICATION), (const void*)LoadCursorA(nullptr, IDC_ARROW));
}

TEST(PlatformRects, SetRectFillsAndAdjustWindowRectExKeepsTheClientRect)
{
    RECT rect{};
    ASSERT_TRUE(SetRect(&rect, 3, 5, 1283, 725));
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.right, 1283);
    EXPECT_EQ(rect.bottom, 725);
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));

    const struct {
        DWORD style;
        DWORD ex_style;
    } cases[] = {
        {TEST_STYLE, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE},
        {TEST_STYLE | WS_THICKFRAME, 0},
        {WS_OVERLAPPED, 0},
    };
    // The layer counts no borders, whatever the style: a client area of 1280 by 720 needs a window
    // of 1280 by 720. On Windows the caption would make the rectangle grow.
    for (const auto& c : cases) {
        RECT adjusted{};
        SetRect(&adjusted, 0, 0, 1280, 720);
        EXPECT_TRUE(AdjustWindowRectEx(&adjusted, c.style, FALSE, c.ex_style));
        EXPECT_EQ(adjusted.left, 0);
        EXPECT_EQ(adjusted.top, 0);
        EXPECT_EQ(adjusted.right, 1280);
        EXPECT_EQ(adjusted.bottom, 720);
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, TEST_STYLE, FALSE, 0));
}

TEST(PlatformCursor, ShowCursorCountsDisplayRequests)
{
    // ShowCursor returns the new count, so each row depends on those before it. The steps begin
    // from 0 and end at 0, which lets the test be repeated in one process.
    const struct {
        BOOL show;
        int count;
    } steps[] = {{FALSE, -1}, {FALSE, -2}, {TRUE, -1}, {TRUE, 0}, {TRUE, 1}, {FALSE, 0}};
    for (const auto& step : steps)
        EXPECT_EQ(ShowCursor(step.show), step.count);
}

TEST_F(Platform, RegisterClassRejectsDuplicatesAndBadClasses)
{
    const std::string name = UniqueName("ZunaTestRegister");
    std::string other_case = name;
    // Swaps the case of each letter, so ZunaTestRegister becomes zUNAtESTrEGISTER, while the
    // digits and the # stay. Class names are compared without regard to case, so this must count
    // as the same name.
    for (char& ch : other_case)
        ch = (char)(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
    const std::string other_name = UniqueName("ZunaTestRegisterOther");
    WNDCLASSEXA good = TestClass(name.c_str());
    WNDCLASSEXA same_other_case = TestClass(other_case.c_str());
    WNDCLASSEXA other = TestClass(other_name.c_str());
    WNDCLASSEXA bad_size = TestClass("ZunaTestBadSize");
    bad_size.cbSize = 12;
    WNDCLASSEXA no_proc = TestClass("ZunaTestNoProc");
    no_proc.lpfnWndProc = nullptr;
    WNDCLASSEXA no_name = TestClass(nullptr);
    // The order of the rows matters: the second and third are refused because the first has
    // registered the name.
    const struct {
        const char* what;
        const WNDCLASSEXA* wc;
        bool registers;
    } cases[] = {
        {"new class", &good, true},
        {"same name again", &good, false},
        {"name in other case", &same_other_case, false},
        {"second class", &other, true},
        {"wrong cbSize", &bad_size, false},
        {"no procedure", &no_proc, false},
        {"no name", &no_name, false},
        {"null", nullptr, false},
    };
    std::vector<ATOM> atoms;
    for (const auto& c : cases) {
        ATOM atom = RegisterClassExA(c.wc);
        EXPECT_EQ(atom != 0, c.registers) << c.what;
        if (atom)
            atoms.push_back(atom);
    }
    // Two rows register, and their atoms must differ or the classes could not be told apart.
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_NE(atoms[0], atoms[1]);
}

TEST_F(Platform, CreateWindowWithUnknownClassFails)
{
    HWND hwnd = CreateWindowExA(0, "ZunaTestNeverRegistered", "ZUNA unknown", TEST_STYLE, 0, 0, 64, 64, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(hwnd, nullptr);
    // The creation fails before a window exists, so the procedure is not called at all.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(XWindowNamed("ZUNA unknown"), 0u);
}

TEST_F(Platform, MainWindowIsAFixedZunaClientAreaAtTheGivenPlace)
{
    // Its address goes in as the creation parameter and must come out of WM_NCCREATE unchanged.
    int marker = 0;
    const std::string class_name = UniqueName("ZunaTestMain");
    WNDCLASSEXA wc = TestClass(class_name.c_str());
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, class_name.c_str(), "ZUNA", TEST_STYLE, 0, 0, 1280, 720, nullptr,
                                nullptr, GetModuleHandleA(nullptr), &marker);
    ASSERT_NE(hwnd, nullptr);

    // Creation talks to the procedure synchronously, with the final handle.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, (UINT)WM_NCCREATE);
    EXPECT_EQ(seen[1].message, (UINT)WM_CREATE);
    for (const Seen& s : seen)
        EXPECT_EQ(s.hwnd, hwnd);
    EXPECT_EQ(create_seen.x, 0);
    EXPECT_EQ(create_seen.y, 0);
    EXPECT_EQ(create_seen.cx, 1280);
    EXPECT_EQ(create_seen.cy, 720);
    EXPECT_EQ(create_seen.name, "ZUNA");
    EXPECT_EQ(create_seen.param, &marker);

    seen.clear();
    // ShowWindow returns whether the window was visible before, not whether it succeeded: FALSE
    // the first time, TRUE the second.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, (UINT)WM_SHOWWINDOW);
    EXPECT_EQ(seen[0].wparam, (WPARAM)TRUE);
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_EQ(seen.size(), 1u) << "showing a shown window sends nothing";
    seen.clear();
    // The paint is sent straight to the procedure: no message is pumped here, yet it has arrived
    // when the call returns.
    EXPECT_TRUE(UpdateWindow(hwnd));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, (UINT)WM_PAINT);

    Window xwindow = XWindowNamed("ZUNA");
    ASSERT_NE(xwindow, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(observer, xwindow, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable) << "ShowWindow returns once the window is on screen";
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 720);
    int root_x = -1, root_y = -1;
    Window child = 0;
    // The position is translated to the root window because the attributes give it relative to the
    // parent, which may be a window manager's frame.
    XTranslateCoordinates(observer, xwindow, DefaultRootWindow(observer), 0, 0, &root_x, &root_y, &child);
    EXPECT_EQ(root_x, 0);
    EXPECT_EQ(root_y, 0);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer, xwindow, &hints, &supplied));
    // X has no flag for a fixed size; equal minimum and maximum sizes say it. USPosition asks the
    // window manager to keep the given place instead of choosing one.
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.min_width, 1280);
    EXPECT_EQ(hints.max_width, 1280);
    EXPECT_EQ(hints.min_height, 720);
    EXPECT_EQ(hints.max_height, 720);

    Atom utf8 = XInternAtom(observer, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    // The length of 64 is in units of 32 bits, so up to 256 bytes are read. The call also succeeds
    // when the property is missing, which is why the value and its type are checked after it.
    ASSERT_EQ(XGetWindowProperty(observer, xwindow, XInternAtom(observer, "_NET_WM_NAME", False), 0, 64, False, utf8,
                                 &type, &format, &items, &after, &value),
              Success);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(type, utf8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value), items), "ZUNA");
    XFree(value);

    Atom* protocols = nullptr;
    int protocol_count = 0;
    // A window manager sends a close message only to windows that list WM_DELETE_WINDOW; for
    // others it may cut the client's connection instead.
    ASSERT_TRUE(XGetWMProtocols(observer, xwindow, &protocols, &protocol_count));
    Atom delete_window = XInternAtom(observer, "WM_DELETE_WINDOW", False);
    bool has_delete = false;
    for (int i = 0; i < protocol_count; ++i)
        has_delete = has_delete || protocols[i] == delete_window;
    XFree(protocols);
    EXPECT_TRUE(has_delete);

    HDC hdc = GetDC(hwnd);
    EXPECT_NE(hdc, nullptr);
    // A window has one device context, and asking again gives the same handle.
    EXPECT_EQ(GetDC(hwnd), hdc);
    EXPECT_EQ(GetDC(nullptr), nullptr);

    // From here on the old handle is used on purpose: calls with it have to answer null or FALSE.
    CloseTestWindow(hwnd);
    EXPECT_EQ(XWindowNamed("ZUNA"), 0u);
    EXPECT_EQ(GetDC(hwnd), nullptr) << "a destroyed window has no DC";
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
}

TEST_F(Platform, FailedCreationMessagesReturnNullAndLeaveNoWindow)
{
    // A refused WM_NCCREATE is followed by WM_NCDESTROY alone, since WM_CREATE was not yet sent.
    // An answer of -1 to WM_CREATE takes the window down through both destroy messages. The last
    // row answers 0, which is success, and shows that overriding the answer is not itself what
    // fails the creation.
    const struct {
        const char* class_name;
        const char* caption;
        UINT fail_message;
        LRESULT fail_result;
        std::vector<UINT> sent;
    } cases[] = {
        {"ZunaTestFailNc", "ZUNA fail nc", WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {"ZunaTestFailCreate", "ZUNA fail create", WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"ZunaTestCreateZero", "ZUNA create zero", WM_CREATE, 0, {WM_NCCREATE, WM_CREATE}},
    };
    for (const auto& c : cases) {
        seen.clear();
        // Set before the window is made, because both creation messages are sent inside
        // CreateWindowExA.
        fail_message = c.fail_message;
        fail_result = c.fail_result;
        HWND hwnd = CreateTestWindow(c.class_name, c.caption, 10, 10, 32, 32);
        std::vector<UINT> sent;
        for (const Seen& s : seen)
            sent.push_back(s.message);
        EXPECT_EQ(sent, c.sent) << c.caption;
        // A list that ends with WM_CREATE is that of a window that stayed; the other lists end
        // with its destruction.
        bool creates = c.sent.back() == WM_CREATE;
        EXPECT_EQ(hwnd != nullptr, creates) << c.caption;
        EXPECT_EQ(XWindowNamed(c.caption) != 0, creates) << c.caption;
        // The override ends with the creation it was meant for, so closing the window runs as
        // usual.
        fail_message = 0;
        if (hwnd)
            CloseTestWindow(hwnd);
    }
}

TEST_F(Platform, KeyEventsBecomeKeyMessagesWithWindowsVirtualKeys)
{
    HWND hwnd = CreateTestWindow("ZunaTestKeys", "ZUNA keys", 0, 0, 200, 100);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    Window xwindow = XWindowNamed("ZUNA keys");
    ASSERT_NE(xwindow, 0u);

    // Keys pressed with Alt give the SYS messages, and F10 does so without Alt. Alt alone goes
    // down as WM_SYSKEYDOWN but comes up as WM_KEYUP, because its release is sent here with no
    // modifier in the state. Letters give the capital's code with or without Shift.
    const struct {
        KeySym keysym;
        unsigned state;
        WPARAM vk;
        UINT down;
        UINT up;
    } cases[] = {
        {XK_Escape, 0, VK_ESCAPE, WM_KEYDOWN, WM_KEYUP},
        {XK_F1, 0, VK_F1, WM_KEYDOWN, WM_KEYUP},
        {XK_F5, 0, VK_F5, WM_KEYDOWN, WM_KEYUP},
        {XK_F12, 0, VK_F12, WM_KEYDOWN, WM_KEYUP},
        {XK_a, 0, 'A', WM_KEYDOWN, WM_KEYUP},
        {XK_z, 0, 'Z', WM_KEYDOWN, WM_KEYUP},
        {XK_0, 0, '0', WM_KEYDOWN, WM_KEYUP},
        {XK_9, 0, '9', WM_KEYDOWN, WM_KEYUP},
        {XK_space, 0, VK_SPACE, WM_KEYDOWN, WM_KEYUP},
        {XK_Return, 0, VK_RETURN, WM_KEYDOWN, WM_KEYUP},
        {XK_Tab, 0, VK_TAB, WM_KEYDOWN, WM_KEYUP},
        {XK_BackSpace, 0, VK_BACK, WM_KEYDOWN, WM_KEYUP},
        {XK_Left, 0, VK_LEFT, WM_KEYDOWN, WM_KEYUP},
        {XK_Up, 0, VK_UP, WM_KEYDOWN, WM_KEYUP},
        {XK_Right, 0, VK_RIGHT, WM_KEYDOWN, WM_KEYUP},
        {XK_Down, 0, VK_DOWN, WM_KEYDOWN, WM_KEYUP},
        {XK_Shift_L, 0, VK_SHIFT, WM_KEYDOWN, WM_KEYUP},
        {XK_Control_L, 0, VK_CONTROL, WM_KEYDOWN, WM_KEYUP},
        {XK_a, ShiftMask, 'A', WM_KEYDOWN, WM_KEYUP},
        {XK_a, Mod1Mask, 'A', WM_SYSKEYDOWN, WM_SYSKEYUP},
        {XK_Alt_L, 0, VK_MENU, WM_SYSKEYDOWN, WM_KEYUP},
        {XK_F10, 0, VK_F10, WM_SYSKEYDOWN, WM_SYSKEYUP},
    };
    for (const auto& c : cases) {
        const std::string what = XKeysymToString(c.keysym) + std::string(" state ") + std::to_string(c.state);
        retrieved.clear();
        seen.clear();
        SendKey(xwindow, c.keysym, c.state, true);
        SendKey(xwindow, c.keysym, c.state, false);
        // The release is sent last, so once it has been retrieved the press must be in the list
        // too.
        ASSERT_TRUE(PumpUntil([&] { return Retrieved(c.up, c.vk); })) << what;
        const MSG* down = nullptr;
        const MSG* up = nullptr;
        for (const MSG& msg : retrieved) {
            // Takes the first press whatever its key, so that a wrong virtual key fails at the
            // comparison below and shows its value.
            if (msg.message == c.down && !down)
                down = &msg;
            if (msg.message == c.up && msg.wParam == c.vk)
                up = &msg;
        }
        ASSERT_NE(down, nullptr) << what;
        EXPECT_EQ(down->hwnd, hwnd) << what;
        EXPECT_EQ(down->wParam, c.vk) << what;
        // The low 16 bits of lParam count repeats, bit 29 says that Alt is down, bit 30 that the
        // key was down before, and bit 31 that it is being released.
        EXPECT_EQ(down->lParam & 0xFFFF, 1) << what << ": repeat count";
        EXPECT_EQ((down->lParam >> 30) & 1, 0) << what << ": was up before";
        EXPECT_EQ((down->lParam >> 31) & 1, 0) << what << ": pressed";
        EXPECT_EQ((up->lParam >> 31) & 1, 1) << what << ": released";
        EXPECT_EQ((up->lParam >> 30) & 1, 1) << what << ": was down before";
        // Pressing Alt itself sets the bit as well, although the event's state does not hold
        // Mod1Mask yet.
        EXPECT_EQ((down->lParam >> 29) & 1, c.state & Mod1Mask || c.vk == VK_MENU ? 1 : 0) << what << ": Alt";
        bool dispatched = false;
        for (const Seen& s : seen)
            dispatched = dispatched || (s.message == c.down && s.wparam == c.vk);
        EXPECT_TRUE(dispatched) << what << " reaches the window procedure";
    }

    // A held key repeats as presses only; each after the first says it was down.
    retrieved.clear();
    // Three presses and one release. The key was let go in the table above, so the first press
    // must say it was up: the bits are 0, 1, 1.
    for (bool press : {true, true, true, false})
        SendKey(xwindow, XK_Down, 0, press);
    ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_KEYUP, VK_DOWN); }));
    std::vector<LPARAM> was_down;
    for (const MSG& msg : retrieved) {
        if (msg.message == WM_KEYDOWN)
            was_down.push_back((msg.lParam >> 30) & 1);
    }
    EXPECT_EQ(was_down, (std::vector<LPARAM>{0, 1, 1}));
    CloseTestWindow(hwnd);
}

TEST_F(Platform, TranslateMessagePostsTheCharacterRightAfterItsKey)
{
    HWND hwnd = CreateTestWindow("ZunaTestChars", "ZUNA chars", 0, 0, 200, 100);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    Window xwindow = XWindowNamed("ZUNA chars");
    ASSERT_NE(xwindow, 0u);

    // Escape, Return, Backspace and Tab have control characters of their own, while function and
    // arrow keys make no character. With Alt held the character comes as WM_SYSCHAR.
    const struct {
        KeySym keysym;
        unsigned state;
        WPARAM vk;
        UINT char_message; // 0: no character
        WPARAM character;
    } cases[] = {
        {XK_a, 0, 'A', WM_CHAR, 'a'},
        {XK_a, ShiftMask, 'A', WM_CHAR, 'A'},
        {XK_5, 0, '5', WM_CHAR, '5'},
        {XK_space, 0, VK_SPACE, WM_CHAR, ' '},
        {XK_Escape, 0, VK_ESCAPE, WM_CHAR, 0x1B},
        {XK_Return, 0, VK_RETURN, WM_CHAR, '\r'},
        {XK_BackSpace, 0, VK_BACK, WM_CHAR, 0x08},
        {XK_Tab, 0, VK_TAB, WM_CHAR, '\t'},
        {XK_a, Mod1Mask, 'A', WM_SYSCHAR, 'a'},
        {XK_F1, 0, VK_F1, 0, 0},
        {XK_Left, 0, VK_LEFT, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string what = XKeysymToString(c.keysym) + std::string(" state ") + std::to_string(c.state);
        retrieved.clear();
        SendKey(xwindow, c.keysym, c.state, true);
        SendKey(xwindow, c.keysym, c.state, false);
        // Both events are queued before the key-down is translated, so the
        // character must be put ahead of the key-up.
        ASSERT_TRUE(PumpUntil([&] {
            for (const MSG& msg : retrieved) {
                // Either kind of release ends the wait, since the row with Alt ends in
                // WM_SYSKEYUP.
                if ((msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) && msg.wParam == c.vk)
                    return true;
            }
            return false;
        })) << what;
        std::vector<UINT> order;
        for (const MSG& msg : retrieved) {
            // A paint can come between the keys at a time the test does not control, so it is left
            // out of the order.
            if (msg.message != WM_PAINT)
                order.push_back(msg.message);
        }
        // For Shift and a this builds WM_KEYDOWN, WM_CHAR, WM_KEYUP; for F1 just the press and the
        // release.
        std::vector<UINT> expected{c.state & Mod1Mask ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN};
        if (c.char_message)
            expected.push_back(c.char_message);
        expected.push_back(c.state & Mod1Mask ? (UINT)WM_SYSKEYUP : (UINT)WM_KEYUP);
        EXPECT_EQ(order, expected) << what;
        for (const MSG& msg : retrieved) {
            if (msg.message == c.char_message) {
                EXPECT_EQ(msg.wParam, c.character) << what;
                EXPECT_EQ(msg.hwnd, hwnd) << what;
            }
        }
    }

    MSG key{};
    key.hwnd = hwnd;
    // The result says whether the message was a key message, not whether a character was made. F2
    // has no character, so these calls leave none in the queue.
    const struct {
        UINT message;
        BOOL translated;
    } results[] = {{WM_KEYDOWN, TRUE}, {WM_KEYUP, TRUE}, {WM_SYSKEYUP, TRUE}, {WM_CHAR, FALSE}, {WM_PAINT, FALSE}};
    for (const auto& r : results) {
        key.message = r.message;
        key.wParam = VK_F2;
        EXPECT_EQ(TranslateMessage(&key), r.translated) << "message 0x" << std::hex << r.message;
    }
    CloseTestWindow(hwnd);
}

TEST_F(Platform, ExposuresFoldIntoOnePendingPaint)
{
    HWND hwnd = CreateTestWindow("ZunaTestPaint", "ZUNA paint", 300, 200, 120, 80);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    Window xwindow = XWindowNamed("ZUNA paint");
    ASSERT_NE(xwindow, 0u);
    // The paint from showing the window is used up first, or it would be mixed with the exposures
    // made below.
    ASSERT_TRUE(PumpUntil([&] { return Retrieved(WM_PAINT, 0); })) << "mapping exposes the window";
    retrieved.clear();
    seen.clear();

    // With its last argument True, XClearArea makes the server send an Expose event for the
    // cleared area, so the window need not be covered and uncovered.
    XClearArea(observer, xwindow, 0, 0, 10, 10, True);
    XClearArea(observer, xwindow, 20, 20, 10, 10, True);
    XClearArea(observer, xwindow, 40, 40, 10, 10, True);
    XSync(observer, False);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_PAINT);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "PM_NOREMOVE left it queued";
    EXPECT_EQ(msg.message, (UINT)WM_PAINT);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "three exposures, one WM_PAINT";
    // The message is dispatched from the copy, after the queue has been found empty, so exactly
    // one paint can reach the procedure.
    DispatchMessageA(&msg);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, (UINT)WM_PAINT);
    EXPECT_EQ(seen[0].hwnd, hwnd);
    seen.clear();
    MSG orphan = msg;
    // The rest of the message stays the same, so the missing window alone must stop it.
    orphan.hwnd = nullptr;
    EXPECT_EQ(DispatchMessageA(&orphan), 0);
    EXPECT_TRUE(seen.empty()) << "a null-hwnd message is not dispatched";
    CloseTestWindow(hwnd);
}

TEST_F(Platform, QuitComesOutWithItsCodeAfterEverythingPostedBeforeIt)
{
    HWND hwnd = CreateTestWindow("ZunaTestQuit", "ZUNA quit", 0, 0, 100, 100);
    ASSERT_NE(hwnd, nullptr);
    Window xwindow = XWindowNamed("ZUNA quit");
    ASSERT_NE(xwindow, 0u);
    // A press with no release, so that one key message stands in the queue when quitting is asked
    // for.
    SendKey(xwindow, XK_q, 0, true);
    MSG msg{};
    bool queued = false;
    for (int round = 0; round < 200 && !queued; ++round) {
        // PM_NOREMOVE leaves the key queued; it has to be there before PostQuitMessage for the
        // order below to mean anything.
        queued = PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_KEYDOWN;
        XSync(observer, False);
    }
    ASSERT_TRUE(queued);

    PostQuitMessage(42);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, (WPARAM)'Q');
    TranslateMessage(&msg);
    // WM_QUIT is held back until the queue is otherwise empty, so the character posted by the
    // translation still comes first.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_CHAR) << "posted after the quit request, still read before WM_QUIT";
    EXPECT_EQ(msg.wParam, (WPARAM)'q');
    // Looking without removing must not use up the quit message, which is then taken out once with
    // its code.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, (WPARAM)42);
    // WM_QUIT belongs to the thread and not to a window.
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT comes out once";
    CloseTestWindow(hwnd);
}

TEST_F(Platform, CloseRequestsReachTheProcedureAndDestroyTheWindow)
{
    // Both ways of closing join at WM_SYSCOMMAND and go on alike from there. Alt+F4 has one
    // message more, the key press that the default procedure turns into the command.
    const struct {
        const char* class_name;
        const char* caption;
        bool alt_f4; // else the window manager's WM_DELETE_WINDOW
        std::vector<UINT> sent;
    } cases[] = {
        {"ZunaTestDelete", "ZUNA delete", false, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}},
        {"ZunaTestAltF4", "ZUNA alt f4", true, {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const auto& c : cases) {
        HWND hwnd = CreateTestWindow(c.class_name, c.caption, 0, 0, 100, 100);
        ASSERT_NE(hwnd, nullptr) << c.caption;
        ShowWindow(hwnd, SW_SHOW);
        Window xwindow = XWindowNamed(c.caption);
        ASSERT_NE(xwindow, 0u) << c.caption;
        // Clears the messages of creating and showing, so the comparison begins at the close
        // request.
        seen.clear();
        if (c.alt_f4)
            SendKey(xwindow, XK_F4, Mod1Mask, true);
        else
            SendDeleteWindow(xwindow);
        // WM_DELETE_WINDOW is handled inside PeekMessageA: nothing is dispatched.
        ASSERT_TRUE(PumpUntil([] { return WasSent(WM_NCDESTROY); }, c.alt_f4)) << c.caption;
        EXPECT_EQ(SeenMessagesExcept(WM_PAINT), c.sent) << c.caption;
        for (const Seen& s : seen) {
            if (s.message == WM_SYSCOMMAND) {
                // Windows uses the low four bits of this wParam itself, so they are masked off
                // before comparing.
                EXPECT_EQ(s.wparam & 0xFFF0, (WPARAM)SC_CLOSE) << c.caption;
            }
        }
        EXPECT_EQ(XWindowNamed(c.caption), 0u) << c.caption;
        EXPECT_EQ(GetDC(hwnd), nullptr) << c.caption;
    }
}

// Written out by hand because the function is fetched by name at run time; it must match libXtst's
// own declaration, as the compiler cannot check it.
typedef int (*XTestFakeKeyEventFn)(Display*, unsigned int, Bool, unsigned long);

TEST_F(Platform, GetAsyncKeyStateReadsTheWholeDisplaysKeyboard)
{
    // Loaded at run time, so building the tests needs neither the library nor its header.
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    ASSERT_NE(xtst, nullptr) << "pressing real keys needs libXtst.so.6 (Debian package libxtst6)";
    auto fake_key = reinterpret_cast<XTestFakeKeyEventFn>(dlsym(xtst, "XTestFakeKeyEvent"));
    ASSERT_NE(fake_key, nullptr);
    int opcode = 0, event_base = 0, error_base = 0;
    // The library is just the client's half: the server must offer the extension as well.
    ASSERT_TRUE(XQueryExtension(observer, "XTEST", &opcode, &event_base, &error_base)) << "X server without XTEST";

    HWND hwnd = CreateTestWindow("ZunaTestAsync", "ZUNA async", 0, 0, 100, 100);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    // The keys go to another client's window, as when the user types elsewhere.
    Window elsewhere = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 500, 500, 50, 50, 0, 0, 0);
    // X refuses the input focus to a window that is not viewable, so mapping comes before the
    // focus.
    XMapRaised(observer, elsewhere);
    XSync(observer, False);
    XSetInputFocus(observer, elsewhere, RevertToParent, CurrentTime);
    XSync(observer, False);

    const struct {
        KeySym keysym;
        int vk;
    } cases[] = {{XK_Escape, VK_ESCAPE},
                 {XK_F5, VK_F5},
                 {XK_a, 'A'},
                 {XK_9, '9'},
                 {XK_space, VK_SPACE},
                 {XK_Shift_L, VK_SHIFT},
                 {XK_Control_L, VK_CONTROL},
                 {XK_Alt_L, VK_MENU}};
    for (const auto& c : cases) {
        const char* what = XKeysymToString(c.keysym);
        KeyCode keycode = XKeysymToKeycode(observer, c.keysym);
        ASSERT_NE(keycode, 0) << what;
        // The key must be up to begin with, or the check while it is held would prove nothing.
        EXPECT_EQ(GetAsyncKeyState(c.vk), 0) << what << " before the press";
        // Unlike SendKey, this changes the server's own keyboard state, which is what
        // GetAsyncKeyState has to read.
        fake_key(observer, keycode, True, 0);
        XSync(observer, False);
        // Compared whole: the top bit says held, and the low bit, which Windows may set for a
        // press since the last call, must be clear.
        EXPECT_EQ(GetAsyncKeyState(c.vk), (SHORT)0x8000) << what << " held";
        EXPECT_EQ(GetAsyncKeyState(VK_F12), 0) << what << " held, F12 is not";
        // The release matters beyond this check, since a key left down would stay down on the
        // server for the rows that follow.
        fake_key(observer, keycode, False, 0);
        XSync(observer, False);
        EXPECT_EQ(GetAsyncKeyState(c.vk), 0) << what << " released";
    }
    // Codes that stand for no key are answered as not held.
    EXPECT_EQ(GetAsyncKeyState(0), 0);
    EXPECT_EQ(GetAsyncKeyState(4096), 0);

    XDestroyWindow(observer, elsewhere);
    XSync(observer, False);
    CloseTestWindow(hwnd);
    dlclose(xtst);
}

// The value stays 0 when the attribute cannot be read, which then fails the checks that need it
// set.
int ConfigAttrib(GLXFBConfig config, int attribute)
{
    int value = 0;
    glXGetFBConfigAttrib(observer, config, attribute, &value);
    return value;
}

typedef void (*GenBuffersFn)(GLsizei, GLuint*);

TEST_F(Platform, GlContextOnTheWindowDrawsAndSwaps)
{
    const int width = 160, height = 120;
    HWND hwnd = CreateTestWindow("ZunaTestGl", "ZUNA gl", 0, 0, width, height);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    Window xwindow = XWindowNamed("ZUNA gl");
    ASSERT_NE(xwindow, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(observer, xwindow, &attributes));
    // Kept to compare with the chosen format: GLX can draw in a window only through a config that
    // suits its visual.
    VisualID window_visual = XVisualIDFromVisual(attributes.visual);

    HDC hdc = GetDC(hwnd);
    ASSERT_NE(hdc, nullptr);
    // These two checks have to come first, before a pixel format is set and a context made
    // current.
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "no context is current yet";
    EXPECT_EQ(wglCreateContext(hdc), nullptr) << "no pixel format set yet";

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(hdc, &pfd);
    ASSERT_GT(format, 0);
    EXPECT_EQ(ChoosePixelFormat(nullptr, &pfd), 0);

    // The format names an FBConfig of the screen that fits the window.
    int config_count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(observer, DefaultScreen(observer), &config_count);
    ASSERT_NE(configs, nullptr);
    // Guards the indexing below: formats count from 1, so format 1 is configs[0] and the last one
    // equals config_count.
    ASSERT_LE(format, config_count);
    GLXFBConfig chosen = configs[format - 1];
    EXPECT_EQ((VisualID)ConfigAttrib(chosen, GLX_VISUAL_ID), window_visual);
    EXPECT_TRUE(ConfigAttrib(chosen, GLX_DOUBLEBUFFER));
    EXPECT_TRUE(ConfigAttrib(chosen, GLX_RENDER_TYPE) & GLX_RGBA_BIT);
    EXPECT_TRUE(ConfigAttrib(chosen, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT);
    EXPECT_GE(ConfigAttrib(chosen, GLX_DEPTH_SIZE), 16);
    int other_visual = 0;
    // Looks for a config with a visual unlike the window's and stores it counted from 1, so that 0
    // can mean none found. A visual of 0 marks a config with no X visual, which is passed over.
    for (int i = 0; i < config_count && !other_visual; ++i) {
        VisualID visual = (VisualID)ConfigAttrib(configs[i], GLX_VISUAL_ID);
        if (visual != 0 && visual != window_visual)
            other_visual = i + 1;
    }
    XFree(configs);
    ASSERT_NE(other_visual, 0);

    const struct {
        const char* what;
        int format;
    } rejected[] = {
        {"zero", 0}, {"negative", -1}, {"past the end", config_count + 1}, {"another visual", other_visual}};
    // The refused formats are tried before the right one, which also shows that a refusal does not
    // keep a later call from succeeding.
    for (const auto& r : rejected)
        EXPECT_FALSE(SetPixelFormat(hdc, r.format, &pfd)) << r.what;
    EXPECT_FALSE(SetPixelFormat(nullptr, format, &pfd));
    ASSERT_TRUE(SetPixelFormat(hdc, format, &pfd));
    EXPECT_TRUE(SetPixelFormat(hdc, format, &pfd)) << "the same format again";

    HGLRC context = wglCreateContext(hdc);
    ASSERT_NE(context, nullptr);
    // Creating a context does not make it current, and entry points are given out only for a
    // current one.
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "created, not current";
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    PROC bind_buffer = wglGetProcAddress("glBindBuffer");
    EXPECT_NE(bind_buffer, nullptr);
    // The cast goes through a plain void function type, which compilers accept between unlike
    // function pointers without a warning.
    auto gen_buffers =
        reinterpret_cast<GenBuffersFn>(reinterpret_cast<void (*)(void)>(wglGetProcAddress("glGenBuffers")));
    ASSERT_NE(gen_buffers, nullptr);
    GLuint buffer = 0;
    gen_buffers(1, &buffer);
    EXPECT_NE(buffer, 0u) << "the fetched entry point works";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);

    glViewport(0, 0, width, height);
    // Full green with no red or blue is exact at any colour depth, so the pixel can be compared
    // without a tolerance.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(wglSwapLayerBuffers(hdc, WGL_SWAP_MAIN_PLANE));
    EXPECT_FALSE(wglSwapLayerBuffers(hdc, 0x00000002)) << "an overlay plane";
    EXPECT_FALSE(wglSwapLayerBuffers(nullptr, WGL_SWAP_MAIN_PLANE));
    glFinish();

    // The swapped frame is what the X server shows in the window.
    unsigned long pixel = 0;
    bool green = false;
    // glFinish waits for GL, not for the picture to appear in the window, so the pixel is read up
    // to 100 times until it is green.
    for (int round = 0; round < 100 && !green; ++round) {
        XSync(observer, False);
        XImage* image = XGetImage(observer, xwindow, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        pixel = XGetPixel(image, 0, 0);
        // The image's own masks are used instead of a fixed layout: every green bit must be set
        // and no red or blue one. With 8 bits a channel in the usual order that is 0x00FF00.
        green = (pixel & image->green_mask) == image->green_mask && (pixel & image->red_mask) == 0 &&
                (pixel & image->blue_mask) == 0;
        XDestroyImage(image);
    }
    EXPECT_TRUE(green) << "window pixel 0x" << std::hex << pixel;

    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "released";
    // Made current again so that the deletion below meets a context in use.
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "deleting the current context releases it";
    // A deleted handle is recognised and refused, both here and when it is made current below.
    EXPECT_FALSE(wglDeleteContext(context)) << "already deleted";
    EXPECT_FALSE(wglDeleteContext(nullptr));
    EXPECT_FALSE(wglMakeCurrent(hdc, context)) << "a deleted context";
    CloseTestWindow(hwnd);
}

} // namespace
