// The posted queue, the X event pump, and reading, translating and dispatching.
#include "tests/platform/test_window.h"

#include <X11/keysym.h>

#include "platform/x11_state.h"

namespace {

// Each case sends a press and a release, pumps until the key-up has been retrieved, then compares
// everything retrieved except WM_PAINT with key-down, optional character, key-up. XK_a with
// ShiftMask, for example, must give WM_KEYDOWN, WM_CHAR with 'A', WM_KEYUP. A last table checks
// the return value of TranslateMessage by itself.
TEST_F(Platform, TranslateMessagePostsTheCharacterRightAfterItsKey)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestChars", "ZUNA chars", 0, 0, 200, 100, &shown));

    // Shift changes the character but not the virtual key, so both plain and shifted XK_a have vk
    // 'A'. Mod1Mask turns the character into WM_SYSCHAR, and keys such as F1 and Left have a
    // virtual key but no character.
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
        // Three cases share vk 'A', so a key-up left over from an earlier one would end the wait
        // below at once.
        retrieved.clear();
        SendKey(shown.xwindow, c.keysym, c.state, true);
        SendKey(shown.xwindow, c.keysym, c.state, false);
        // Both events are queued before the key-down is translated, so the
        // character must be put ahead of the key-up.
        ASSERT_TRUE(PumpUntil([&] {
            for (const MSG& msg : retrieved) {
                // With Mod1Mask the release arrives as WM_SYSKEYUP, so both forms end the wait.
                if ((msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) && msg.wParam == c.vk)
                    return true;
            }
            return false;
        })) << what;
        std::vector<UINT> order;
        for (const MSG& msg : retrieved) {
            // Exposures arrive when the server sends them and may fall between the key messages,
            // so paints are left out of the order.
            if (msg.message != WM_PAINT)
                order.push_back(msg.message);
        }
        // The Mod1Mask row expects WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP; the F1 row expects only
        // WM_KEYDOWN, WM_KEYUP.
        std::vector<UINT> expected{c.state & Mod1Mask ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN};
        if (c.char_message)
            expected.push_back(c.char_message);
        expected.push_back(c.state & Mod1Mask ? (UINT)WM_SYSKEYUP : (UINT)WM_KEYUP);
        EXPECT_EQ(order, expected) << what;
        for (const MSG& msg : retrieved) {
            if (msg.message == c.char_message) {
                EXPECT_EQ(msg.wParam, c.character) << what;
                EXPECT_EQ(msg.hwnd, shown.hwnd) << what;
            }
        }
    }

    MSG key{};
    key.hwnd = shown.hwnd;
    // The result tells whether the message is a key message, not whether a character was posted:
    // VK_F2 has no character, yet its WM_KEYDOWN must return TRUE.
    const struct {
        UINT message;
        BOOL translated;
    } results[] = {{WM_KEYDOWN, TRUE}, {WM_KEYUP, TRUE}, {WM_SYSKEYUP, TRUE}, {WM_CHAR, FALSE}, {WM_PAINT, FALSE}};
    for (const auto& r : results) {
        key.message = r.message;
        key.wParam = VK_F2;
        EXPECT_EQ(TranslateMessage(&key), r.translated) << "message 0x" << std::hex << r.message;
    }
    CloseTestWindow(shown.hwnd);
}

TEST_F(Platform, ExposuresFoldIntoOnePendingPaint)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestPaint", "ZUNA paint", 300, 200, 120, 80, &shown));
    // The paint caused by mapping is taken out first, or it would be mistaken for the one the
    // three exposures below must produce.
    ASSERT_TRUE(PumpUntil([&] { return Retrieved(WM_PAINT, 0); })) << "mapping exposes the window";
    retrieved.clear();
    seen.clear();

    // The last argument, True, makes the server send an Expose event for each cleared area.
    XClearArea(observer, shown.xwindow, 0, 0, 10, 10, True);
    XClearArea(observer, shown.xwindow, 20, 20, 10, 10, True);
    XClearArea(observer, shown.xwindow, 40, 40, 10, 10, True);
    // The server has handled all three requests once this returns, so the first read below does
    // not race with them.
    XSync(observer, False);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_PAINT);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "PM_NOREMOVE left it queued";
    EXPECT_EQ(msg.message, (UINT)WM_PAINT);
    EXPECT_EQ(msg.hwnd, shown.hwnd);
    // This read finds nothing, and the dispatch below relies on msg still holding the paint read
    // before it.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "three exposures, one WM_PAINT";
    DispatchMessageA(&msg);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, (UINT)WM_PAINT);
    EXPECT_EQ(seen[0].hwnd, shown.hwnd);
    seen.clear();
    // Only hwnd differs from the message just dispatched, so the null handle alone accounts for
    // the missing call.
    MSG orphan = msg;
    orphan.hwnd = nullptr;
    EXPECT_EQ(DispatchMessageA(&orphan), 0);
    EXPECT_TRUE(seen.empty()) << "a null-hwnd message is not dispatched";
    CloseTestWindow(shown.hwnd);
}

TEST_F(Platform, QuitComesOutWithItsCodeAfterEverythingPostedBeforeIt)
{
    HWND hwnd = CreateTestWindow("ZunaTestQuit", "ZUNA quit", 0, 0, 100, 100);
    ASSERT_NE(hwnd, nullptr);
    Window xwindow = XWindowNamed("ZUNA quit");
    ASSERT_NE(xwindow, 0u);
    // Only the press is sent, so no key-up stands between the character and WM_QUIT.
    SendKey(xwindow, XK_q, 0, true);
    MSG msg{};
    bool queued = false;
    // Nothing is removed here, so the key-down must be the first message in the queue to end the
    // loop. Each XSync is a round trip to the server that gives the event time to arrive, and 200
    // rounds bound the wait.
    for (int round = 0; round < 200 && !queued; ++round) {
        queued = PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_KEYDOWN;
        XSync(observer, False);
    }
    ASSERT_TRUE(queued);

    // The quit request is made while the key-down is still queued. The expected order is
    // WM_KEYDOWN, WM_CHAR, WM_QUIT, although the character is posted last.
    PostQuitMessage(42);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, (WPARAM)'Q');
    TranslateMessage(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_CHAR) << "posted after the quit request, still read before WM_QUIT";
    EXPECT_EQ(msg.wParam, (WPARAM)'q');
    // Looking at WM_QUIT with PM_NOREMOVE must not use it up; the removing read after it has to
    // find it again.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, (WPARAM)42);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT comes out once";
    CloseTestWindow(hwnd);
}

TEST_F(Platform, CloseRequestsReachTheProcedureAndDestroyTheWindow)
{
    // Both routes meet at WM_SYSCOMMAND and then run the same course to WM_NCDESTROY. Alt+F4 only
    // adds the key-down in front, which is dispatched to the procedure like other keys.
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
        ShownWindow shown;
        ASSERT_NO_FATAL_FAILURE(ShowTestWindow(c.class_name, c.caption, 0, 0, 100, 100, &shown));
        seen.clear();
        if (c.alt_f4)
            SendKey(shown.xwindow, XK_F4, Mod1Mask, true);
        else
            SendDeleteWindow(shown.xwindow);
        // WM_DELETE_WINDOW is handled inside PeekMessageA: nothing is dispatched.
        ASSERT_TRUE(PumpUntil([] { return WasSent(WM_NCDESTROY); }, c.alt_f4)) << c.caption;
        EXPECT_EQ(SeenMessagesExcept(WM_PAINT), c.sent) << c.caption;
        for (const Seen& s : seen) {
            if (s.message == WM_SYSCOMMAND) {
                // Windows keeps the low four bits of this wParam for its own use, so they are
                // masked off before the command is compared.
                EXPECT_EQ(s.wparam & 0xFFF0, (WPARAM)SC_CLOSE) << c.caption;
            }
        }
        // The window must be gone on both sides: the server no longer has one of that name, and
        // the old handle gives no DC.
        EXPECT_EQ(XWindowNamed(c.caption), 0u) << c.caption;
        EXPECT_EQ(GetDC(shown.hwnd), nullptr) << c.caption;
    }
}

TEST_F(Platform, WindowAnotherClientDestroysIsDestroyedAsOnWindows)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestGone", "ZUNA gone", 0, 0, 100, 100, &shown));
    ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_PAINT, 0); })) << "mapping exposes the window";
    retrieved.clear();
    seen.clear();

    // A key for the window, then another client destroys it; the layer's
    // connection has read it all before the queue is pumped.
    SendKey(shown.xwindow, XK_a, 0, true);
    SendKey(shown.xwindow, XK_a, 0, false);
    XDestroyWindow(observer, shown.xwindow);
    // The order of the two calls matters. The first makes sure the server has carried out the
    // destruction, and the second then brings the resulting events over to the layer's connection.
    XSync(observer, False);
    XSync(X11Display(), False);
    ASSERT_TRUE(PumpUntil([] { return WasSent(WM_NCDESTROY); }));
    // No WM_CLOSE is expected, because the window is already gone and there is nothing left to ask
    // the procedure.
    EXPECT_EQ(SeenMessagesExcept(WM_PAINT), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    for (const Seen& s : seen)
        EXPECT_EQ(s.hwnd, shown.hwnd);
    EXPECT_TRUE(retrieved.empty()) << "what was queued for the window goes with it";
    EXPECT_EQ(GetDC(shown.hwnd), nullptr);
    EXPECT_FALSE(ShowWindow(shown.hwnd, SW_SHOW));
    seen.clear();
    // The handle is already dead, so closing it again must not send WM_DESTROY or WM_NCDESTROY a
    // second time.
    CloseTestWindow(shown.hwnd);
    EXPECT_TRUE(seen.empty()) << "a window is destroyed once";
}

} // namespace
