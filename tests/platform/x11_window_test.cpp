// Window classes, windows and their DCs.
#include "tests/platform/test_window.h"

#include <cctype>

#include "platform/x11_state.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Each getter runs twice and must return the same pointer both times; for the rows that expect
// null, the second call must give null again.
TEST(PlatformHandles, StockHandlesAreStableAndUnknownOnesNull)
{
    // Modules, icons, cursors and brushes have different handle types, so each getter casts its
    // result to const void* to fit one table.
    struct Case {
        const char* what;
        std::function<const void*()> get;
        bool expect_null;
    };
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
    // On Windows IDI_APPLICATION and IDC_ARROW are the same number, so handles made from the
    // identifier alone would coincide.
    EXPECT_NE((const void*)LoadIconA(nullptr, IDI_APPLICATION), (const void*)LoadCursorA(nullptr, IDC_ARROW));
}

TEST(PlatformRects, SetRectFillsAndAdjustWindowRectExKeepsTheClientRect)
{
    // The four values all differ, so a mix-up of any two fields would show.
    RECT rect{};
    ASSERT_TRUE(SetRect(&rect, 3, 5, 1283, 725));
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.right, 1283);
    EXPECT_EQ(rect.bottom, 725);
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));

    // Windows would enlarge the rectangle for a caption or a thick frame. Here the requested size
    // is the client size, so 0, 0, 1280, 720 must come back unchanged for each of these styles.
    const struct {
        DWORD style;
        DWORD ex_style;
    } cases[] = {
        {TEST_STYLE, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE},
        {TEST_STYLE | WS_THICKFRAME, 0},
        {WS_OVERLAPPED, 0},
    };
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

// ShowCursor returns the new count, so the table holds only if the count is 0 on entry. The steps
// run -1, -2, -1, 0, 1, 0 and so leave it at 0 again.
TEST(PlatformCursor, ShowCursorCountsDisplayRequests)
{
    const struct {
        BOOL show;
        int count;
    } steps[] = {{FALSE, -1}, {FALSE, -2}, {TRUE, -1}, {TRUE, 0}, {TRUE, 1}, {FALSE, 0}};
    for (const auto& step : steps)
        EXPECT_EQ(ShowCursor(step.show), step.count);
}

// Whether the cursor the server shows now has no visible pixel.
bool CursorIsBlank()
{
    // The layer's requests are completed first and the observer's after them, so a cursor change
    // on one connection and a pointer move on the other have both taken effect before the image is
    // read.
    XSync(X11Display(), False);
    XSync(observer, False);
    XFixesCursorImage* image = XFixesGetCursorImage(observer);
    EXPECT_NE(image, nullptr);
    // An unreadable image fails the test and also counts as not blank.
    if (!image)
        return false;
    bool blank = true;
    // XFixes gives one ARGB pixel in each unsigned long, with alpha in bits 24 to 31. A pixel of
    // 0xFF000000 has alpha 0xFF and is visible black, while alpha 0 in all pixels makes the cursor
    // blank.
    for (int i = 0; i < image->width * image->height; ++i)
        blank = blank && ((image->pixels[i] >> 24) & 0xFF) == 0;
    XFree(image);
    return blank;
}

// The windows cover x 0 to 99 and 200 to 299. The pointer is moved to x 50 and 250 to test inside
// them, and to x 150 to test the root window in between.
TEST_F(Platform, HiddenCursorIsBlankOverEveryWindowOfTheLayer)
{
    int event_base = 0, error_base = 0;
    ASSERT_TRUE(XFixesQueryExtension(observer, &event_base, &error_base)) << "X server without XFIXES";
    ShownWindow before;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestCursor", "ZUNA cursor", 0, 0, 100, 100, &before));
    // The two loops and the call after them bring the count to exactly 0 from any start. From -2
    // the first loop reaches 0, the second goes to -1, and the last call returns 0. From 3 the
    // first loop goes to 4, the second down to -1, and the last call again gives 0.
    while (ShowCursor(TRUE) < 0) {
    }
    while (ShowCursor(FALSE) >= 0) {
    }
    ASSERT_EQ(ShowCursor(TRUE), 0);
    Window root = DefaultRootWindow(observer);
    XWarpPointer(observer, None, root, 0, 0, 0, 0, 50, 50);
    EXPECT_FALSE(CursorIsBlank()) << "shown";

    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_TRUE(CursorIsBlank()) << "hidden";
    // This window does not exist yet when the cursor is hidden, so the blank cursor must also be
    // applied on creation.
    ShownWindow after;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestCursorLater", "ZUNA cursor later", 200, 0, 100, 100, &after));
    XWarpPointer(observer, None, root, 0, 0, 0, 0, 250, 50);
    EXPECT_TRUE(CursorIsBlank()) << "hidden, over a window made while it was";
    XWarpPointer(observer, None, root, 0, 0, 0, 0, 150, 50);
    EXPECT_FALSE(CursorIsBlank()) << "hidden over the layer's windows only";

    EXPECT_EQ(ShowCursor(TRUE), 0);
    // Both windows must get the visible cursor back, including the one that has had a blank cursor
    // since it was made.
    for (int x : {50, 250}) {
        XWarpPointer(observer, None, root, 0, 0, 0, 0, x, 50);
        EXPECT_FALSE(CursorIsBlank()) << "shown again, at x " << x;
    }
    CloseTestWindow(before.hwnd);
    CloseTestWindow(after.hwnd);
}

TEST_F(Platform, RegisterClassRejectsDuplicatesAndBadClasses)
{
    // The names are kept in named strings because TestClass is given bare c_str() pointers, which
    // must stay valid until the last registration.
    const std::string name = UniqueName("ZunaTestRegister");
    std::string other_case = name;
    // Swaps the case of each letter, so that "ZunaTest" becomes "zUNAtEST". Class names are
    // compared without regard to case, so this must count as a duplicate.
    for (char& ch : other_case)
        ch = (char)(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
    const std::string other_name = UniqueName("ZunaTestRegisterOther");
    WNDCLASSEXA good = TestClass(name.c_str());
    WNDCLASSEXA same_other_case = TestClass(other_case.c_str());
    WNDCLASSEXA other = TestClass(other_name.c_str());
    WNDCLASSEXA bad_size = TestClass("ZunaTestBadSize");
    // Windows expects cbSize to be the size of the structure, and 12 is too small for a
    // WNDCLASSEXA.
    bad_size.cbSize = 12;
    WNDCLASSEXA no_proc = TestClass("ZunaTestNoProc");
    no_proc.lpfnWndProc = nullptr;
    WNDCLASSEXA no_name = TestClass(nullptr);
    // The rows depend on their order: the duplicates can be refused only after "new class" has
    // been registered. "second class" then shows that a refusal does not block other names.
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
    // Exactly the two accepted rows leave an atom, which the comparison of atoms[0] and atoms[1]
    // needs.
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_NE(atoms[0], atoms[1]);
}

TEST_F(Platform, CreateWindowWithUnknownClassFails)
{
    HWND hwnd = CreateWindowExA(0, "ZunaTestNeverRegistered", "ZUNA unknown", TEST_STYLE, 0, 0, 64, 64, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(hwnd, nullptr);
    // The failure has to come before any message is sent and before an X window is left on the
    // server.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(XWindowNamed("ZUNA unknown"), 0u);
}

TEST_F(Platform, MainWindowIsAFixedZunaClientAreaAtTheGivenPlace)
{
    // Only its address matters: it is passed as the last creation argument and must reach the
    // procedure unchanged.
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
    // The return value is the earlier visibility, not success: FALSE for the first call and TRUE
    // for the second, when the window is already shown.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, (UINT)WM_SHOWWINDOW);
    EXPECT_EQ(seen[0].wparam, (WPARAM)TRUE);
    // Waiting out the limit instead would add seconds to every start and show no other way
    EXPECT_EQ(X11LastMapWaitEnd(), MAP_WAIT_EVENT) << "ShowWindow's wait ends on MapNotify, not on its limit";
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_EQ(seen.size(), 1u) << "showing a shown window sends nothing";
    seen.clear();
    // No message is read here, so the WM_PAINT in seen must have been sent to the procedure by the
    // call itself.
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
    // Starting at -1 keeps an untouched result from passing as the expected 0.
    int root_x = -1, root_y = -1;
    Window child = 0;
    // Converts the client area's origin to root coordinates, which gives its real place on screen
    // even if a window manager has put the window inside a frame.
    XTranslateCoordinates(observer, xwindow, DefaultRootWindow(observer), 0, 0, &root_x, &root_y, &child);
    EXPECT_EQ(root_x, 0);
    EXPECT_EQ(root_y, 0);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer, xwindow, &hints, &supplied));
    // Equal minimum and maximum sizes tell the window manager that the window cannot be resized;
    // USPosition asks it to keep the given place.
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
    // The length of 64 counts 32-bit units, so up to 256 bytes are read. The property holds 8-bit
    // data, so items is the length in bytes, 4 for "ZUNA".
    ASSERT_EQ(XGetWindowProperty(observer, xwindow, XInternAtom(observer, "_NET_WM_NAME", False), 0, 64, False, utf8,
                                 &type, &format, &items, &after, &value),
              Success);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(type, utf8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value), items), "ZUNA");
    XFree(value);

    Atom* protocols = nullptr;
    int protocol_count = 0;
    ASSERT_TRUE(XGetWMProtocols(observer, xwindow, &protocols, &protocol_count));
    Atom delete_window = XInternAtom(observer, "WM_DELETE_WINDOW", False);
    bool has_delete = false;
    // The protocol may stand anywhere in the list. Without it a window manager does not ask the
    // window to close but may cut off the client.
    for (int i = 0; i < protocol_count; ++i)
        has_delete = has_delete || protocols[i] == delete_window;
    XFree(protocols);
    EXPECT_TRUE(has_delete);

    HDC hdc = GetDC(hwnd);
    EXPECT_NE(hdc, nullptr);
    // Asking again for the same window must return the same DC, so callers may call GetDC
    // repeatedly.
    EXPECT_EQ(GetDC(hwnd), hdc);
    EXPECT_EQ(GetDC(nullptr), nullptr);

    CloseTestWindow(hwnd);
    EXPECT_EQ(XWindowNamed("ZUNA"), 0u);
    EXPECT_EQ(GetDC(hwnd), nullptr) << "a destroyed window has no DC";
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
}

TEST_F(Platform, FailedCreationMessagesReturnNullAndLeaveNoWindow)
{
    // The two messages report failure differently: WM_NCCREATE fails with FALSE, WM_CREATE with
    // -1. A result of 0 thus stops the first but lets the second succeed, as the last row checks.
    // A window refused at WM_NCCREATE gets only WM_NCDESTROY, without WM_DESTROY.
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
        // Both values must be set before the call, because the creation messages are sent while it
        // runs.
        fail_message = c.fail_message;
        fail_result = c.fail_result;
        HWND hwnd = CreateTestWindow(c.class_name, c.caption, 10, 10, 32, 32);
        std::vector<UINT> sent;
        for (const Seen& s : seen)
            sent.push_back(s.message);
        EXPECT_EQ(sent, c.sent) << c.caption;
        // Only in the successful row is WM_CREATE the last message; the failing rows end with
        // WM_NCDESTROY.
        bool creates = c.sent.back() == WM_CREATE;
        EXPECT_EQ(hwnd != nullptr, creates) << c.caption;
        EXPECT_EQ(XWindowNamed(c.caption) != 0, creates) << c.caption;
        // The forced answer ends here, before the window is closed and other messages are sent.
        fail_message = 0;
        if (hwnd)
            CloseTestWindow(hwnd);
    }
}

TEST_F(Platform, SetWindowTextNamesTheWindowInBothPropertiesAndRefusesAClosedOne)
{
    HWND hwnd = CreateTestWindow("ZunaTestTitle", "ZUNA title", 0, 0, 100, 100);
    ASSERT_NE(hwnd, nullptr);
    // The two escaped bytes are one accented letter in UTF-8. The t after them is not a hex digit,
    // so it ends the escape.
    const std::string title = "zuna-live: s\xC3\xA9t, frame 12";
    ASSERT_TRUE(SetWindowTextA(hwnd, title.c_str()));
    XSync(observer, False);
    EXPECT_EQ(XWindowNamed("ZUNA title"), 0u) << "the old name is gone";
    Window xwindow = XWindowNamed(title.c_str());
    ASSERT_NE(xwindow, 0u);

    Atom utf8 = XInternAtom(observer, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    ASSERT_EQ(XGetWindowProperty(observer, xwindow, XInternAtom(observer, "_NET_WM_NAME", False), 0, 64, False, utf8,
                                 &type, &format, &items, &after, &value),
              Success);
    ASSERT_NE(value, nullptr);
    // The title must arrive byte for byte, with the two-byte letter neither converted nor cut.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(value), items), title);
    XFree(value);

    CloseTestWindow(hwnd);
    EXPECT_FALSE(SetWindowTextA(hwnd, "after")) << "a closed window takes no title";
}

} // namespace
