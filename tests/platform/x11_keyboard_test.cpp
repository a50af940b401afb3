// Virtual keys, key messages and GetAsyncKeyState over the whole display.
#include "tests/platform/test_window.h"

#include <string>

#include <X11/keysym.h>

namespace {

// Sends a press and a release for each row and checks message type, virtual key and the whole
// lParam. The events come from SendKey, so the modifier state is just what the row says, whatever
// the real keyboard is doing.
TEST_F(Platform, KeyEventsBecomeKeyMessagesWithWindowsVirtualKeysAndNoScanCodes)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestKeys", "ZUNA keys", 0, 0, 200, 100, &shown));

    // The state is the modifier mask carried by both events. Alt itself is sent with state 0, so
    // its press is a system key but its release is a plain WM_KEYUP. F10 is a system key both ways
    // without Alt.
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
        {XK_period, 0, VK_OEM_PERIOD, WM_KEYDOWN, WM_KEYUP},
        {XK_Shift_L, 0, VK_SHIFT, WM_KEYDOWN, WM_KEYUP},
        {XK_Control_L, 0, VK_CONTROL, WM_KEYDOWN, WM_KEYUP},
        {XK_a, ShiftMask, 'A', WM_KEYDOWN, WM_KEYUP},
        {XK_a, Mod1Mask, 'A', WM_SYSKEYDOWN, WM_SYSKEYUP},
        {XK_Alt_L, 0, VK_MENU, WM_SYSKEYDOWN, WM_KEYUP},
        {XK_F10, 0, VK_F10, WM_SYSKEYDOWN, WM_SYSKEYUP},
    };
    for (const auto& c : cases) {
        const std::string what = XKeysymToString(c.keysym) + std::string(" state ") + std::to_string(c.state);
        // Both records start empty for each row, or a message from the row before could satisfy
        // the checks.
        retrieved.clear();
        seen.clear();
        SendKey(shown.xwindow, c.keysym, c.state, true);
        SendKey(shown.xwindow, c.keysym, c.state, false);
        // The release is sent last, so once it has been retrieved the press must have been handled
        // too.
        ASSERT_TRUE(PumpUntil([&] { return Retrieved(c.up, c.vk); })) << what;
        const MSG* down = nullptr;
        const MSG* up = nullptr;
        for (const MSG& msg : retrieved) {
            // The press is matched by type only, so a wrong virtual key shows up in the comparison
            // below and not as a missing message. The release needs no null check, as the wait
            // above already found one with this key.
            if (msg.message == c.down && !down)
                down = &msg;
            if (msg.message == c.up && msg.wParam == c.vk)
                up = &msg;
        }
        ASSERT_NE(down, nullptr) << what;
        EXPECT_EQ(down->hwnd, shown.hwnd) << what;
        EXPECT_EQ(down->wParam, c.vk) << what;
        EXPECT_EQ(down->lParam & 0xFFFF, 1) << what << ": repeat count";
        EXPECT_EQ((down->lParam >> 30) & 1, 0) << what << ": was up before";
        EXPECT_EQ((down->lParam >> 31) & 1, 0) << what << ": pressed";
        EXPECT_EQ((up->lParam >> 31) & 1, 1) << what << ": released";
        EXPECT_EQ((up->lParam >> 30) & 1, 1) << what << ": was down before";
        // The conditional binds last: Alt in the state or Alt as the key itself gives 1, anything
        // else 0.
        EXPECT_EQ((down->lParam >> 29) & 1, c.state & Mod1Mask || c.vk == VK_MENU ? 1 : 0) << what << ": Alt";
        // Nothing else: the layer carries no scan code and no extended-key bit.
        const LPARAM down_alt = c.state & Mod1Mask || c.vk == VK_MENU ? 1 << 29 : 0;
        // Alt's own release is not counted here, unlike its press above, because its state is 0
        // and it arrives as WM_KEYUP.
        const LPARAM up_alt = c.state & Mod1Mask ? 1 << 29 : 0;
        // A plain press is 0x00000001, the repeat count alone, and one with Alt is 0x20000001.
        EXPECT_EQ(down->lParam, 1 | down_alt) << what << ": the whole lParam";
        // A plain release is 0xC0000001, and one with Alt is 0xE0000001. Bit 31 is built from 1u
        // because shifting a signed 1 there would overflow int.
        EXPECT_EQ(up->lParam, (LPARAM)(1 | up_alt | 1u << 30 | 1u << 31)) << what << ": the whole lParam";
        bool dispatched = false;
        for (const Seen& s : seen)
            dispatched = dispatched || (s.message == c.down && s.wparam == c.vk);
        EXPECT_TRUE(dispatched) << what << " reaches the window procedure";
    }

    // A held key repeats as presses only; each after the first says it was down.
    retrieved.clear();
    // Three presses with no release between them stand for auto-repeat, so only the first should
    // report the key as up before.
    for (bool press : {true, true, true, false})
        SendKey(shown.xwindow, XK_Down, 0, press);
    ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_KEYUP, VK_DOWN); }));
    std::vector<LPARAM> was_down;
    for (const MSG& msg : retrieved) {
        if (msg.message == WM_KEYDOWN)
            was_down.push_back((msg.lParam >> 30) & 1);
    }
    EXPECT_EQ(was_down, (std::vector<LPARAM>{0, 1, 1}));
    CloseTestWindow(shown.hwnd);
}

// PressKey depends on this extension, so the tests that use it ask here first and fail with a
// clear message.
bool HasXTest()
{
    int opcode = 0, event_base = 0, error_base = 0;
    return XQueryExtension(observer, "XTEST", &opcode, &event_base, &error_base);
}

// A window of the observer's with the keyboard focus: another program the user
// types into.
Window FocusElsewhere()
{
    // Placed at 500, 500, clear of the test windows in the top left corner. The caller has to
    // destroy it.
    Window elsewhere = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 500, 500, 50, 50, 0, 0, 0);
    XMapRaised(observer, elsewhere);
    XSync(observer, False);
    // X refuses the focus to a window that is not viewable, so the window is mapped and synced
    // before this request. The second sync makes the change take effect before the function
    // returns.
    XSetInputFocus(observer, elsewhere, RevertToParent, CurrentTime);
    XSync(observer, False);
    return elsewhere;
}

// Apart from a window, the server may answer None or PointerRoot, so callers compare the result
// with the window they expect.
Window FocusWindow()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(observer, &focus, &revert);
    return focus;
}

TEST_F(Platform, KeyHeldAsTheFocusLeavesIsPressedAfreshWhenItComesBack)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestFocusOut", "ZUNA focus out", 0, 0, 100, 100, &shown));
    // The first row is the control: the same two presses without a focus change, where the second
    // must report the key as already down.
    const struct {
        const char* what;
        bool focus_leaves;
        LPARAM was_down;
    } cases[] = {{"focus stays", false, 1}, {"focus leaves and comes back", true, 0}};
    for (const auto& c : cases) {
        XSetInputFocus(observer, shown.xwindow, RevertToParent, CurrentTime);
        XSync(observer, False);
        retrieved.clear();
        SendKey(shown.xwindow, XK_Down, 0, true);
        ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_KEYDOWN, VK_DOWN); })) << c.what;
        // Its release happens while another window has the focus, so it never comes.
        Window elsewhere = 0;
        if (c.focus_leaves) {
            // The focus goes away and comes back with no release sent, so the focus change is the
            // only thing that can make the layer forget the held key.
            elsewhere = FocusElsewhere();
            XSetInputFocus(observer, shown.xwindow, RevertToParent, CurrentTime);
            XSync(observer, False);
        }
        // Drops the first press, so the loop below judges only the second one.
        retrieved.clear();
        SendKey(shown.xwindow, XK_Down, 0, true);
        ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_KEYDOWN, VK_DOWN); })) << c.what;
        for (const MSG& msg : retrieved) {
            if (msg.message == WM_KEYDOWN) {
                EXPECT_EQ((msg.lParam >> 30) & 1, c.was_down) << c.what << ": was down before";
            }
        }
        // Releases the key so that the next row starts with it up.
        SendKey(shown.xwindow, XK_Down, 0, false);
        ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_KEYUP, VK_DOWN); })) << c.what;
        if (elsewhere) {
            XDestroyWindow(observer, elsewhere);
            XSync(observer, False);
        }
    }
    CloseTestWindow(shown.hwnd);
}

TEST_F(Platform, GetAsyncKeyStateReadsTheWholeDisplaysKeyboard)
{
    ASSERT_TRUE(HasXTest()) << "X server without XTEST";
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestAsync", "ZUNA async", 0, 0, 100, 100, &shown));
    // The keys go to another client's window, as when the user types elsewhere.
    Window elsewhere = FocusElsewhere();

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
        // This first call also uses up any earlier press, so bit 0 in the next reading can come
        // only from the press below.
        EXPECT_EQ(GetAsyncKeyState(c.vk), 0) << what << " before the press";
        ASSERT_NO_FATAL_FAILURE(PressKey(c.keysym, true));
        // 0x8000 says the key is down now and 1 that it was pressed since the last call. The cast
        // is needed because the result is a signed SHORT: 0x8001 is -32767 there, but 32769 as an
        // int.
        EXPECT_EQ(GetAsyncKeyState(c.vk), (SHORT)0x8001) << what << " held, pressed since the last call";
        // The call before has used up bit 0, so only the held bit is left.
        EXPECT_EQ(GetAsyncKeyState(c.vk), (SHORT)0x8000) << what << " held";
        EXPECT_EQ(GetAsyncKeyState(VK_F12), 0) << what << " held, F12 is not";
        ASSERT_NO_FATAL_FAILURE(PressKey(c.keysym, false));
        // Releasing does not set bit 0 again, as the press was already reported while the key was
        // held.
        EXPECT_EQ(GetAsyncKeyState(c.vk), 0) << what << " released";
    }
    // Neither 0 nor 4096 is a valid virtual key, and both must read as not pressed.
    EXPECT_EQ(GetAsyncKeyState(0), 0);
    EXPECT_EQ(GetAsyncKeyState(4096), 0);

    XDestroyWindow(observer, elsewhere);
    XSync(observer, False);
    CloseTestWindow(shown.hwnd);
}

TEST_F(Platform, TapBetweenTwoCallsSetsBitZeroOnceWhereverTheFocusIs)
{
    ASSERT_TRUE(HasXTest()) << "X server without XTEST";
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestTap", "ZUNA tap", 0, 0, 100, 100, &shown));
    Window elsewhere = FocusElsewhere();

    const struct {
        const char* what;
        Window focus;
    } focuses[] = {{"focus on another client's window", elsewhere}, {"focus on the layer's window", shown.xwindow}};
    // The number of taps does not change the expected result: bit 0 is a flag, not a count, so
    // three taps read as 1 just as one does. F5 comes twice to show that it can be set again after
    // being read.
    const struct {
        KeySym keysym;
        int vk;
        int taps;
    } cases[] = {{XK_F5, VK_F5, 1}, {XK_F5, VK_F5, 3}, {XK_a, 'A', 1}, {XK_Escape, VK_ESCAPE, 2}};
    for (const auto& f : focuses) {
        XSetInputFocus(observer, f.focus, RevertToParent, CurrentTime);
        XSync(observer, False);
        // Makes sure the focus really moved, since the expectations below depend on which window
        // has it.
        ASSERT_EQ(FocusWindow(), f.focus) << f.what;
        for (const auto& c : cases) {
            const std::string what =
                std::string(f.what) + ", " + XKeysymToString(c.keysym) + " tapped " + std::to_string(c.taps) + " times";
            EXPECT_EQ(GetAsyncKeyState(c.vk), 0) << what << ": before";
            for (int tap = 0; tap < c.taps; ++tap) {
                ASSERT_NO_FATAL_FAILURE(PressKey(c.keysym, true));
                ASSERT_NO_FATAL_FAILURE(PressKey(c.keysym, false));
            }
            // Asking about another key between the taps and the reading must not use up the tapped
            // key's bit.
            EXPECT_EQ(GetAsyncKeyState(VK_F12), 0) << what << ": F12 was not pressed";
            EXPECT_EQ(GetAsyncKeyState(c.vk), 1) << what << ": pressed since the last call, up now";
            EXPECT_EQ(GetAsyncKeyState(c.vk), 0) << what << ": told once only";
        }
        // Key messages for the taps only while the layer's window has the focus
        if (f.focus == shown.xwindow) {
            // Escape is the last key in the table, so when its release arrives the messages for
            // the earlier keys have been retrieved too.
            EXPECT_TRUE(PumpUntil([] { return Retrieved(WM_KEYUP, VK_ESCAPE); })) << f.what;
        } else {
            MSG msg;
            // No key message is expected here, so there is nothing to wait for; the queue is
            // drained once and whatever it held is recorded for the check below.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                retrieved.push_back(msg);
        }
        EXPECT_EQ(Retrieved(WM_KEYDOWN, VK_F5), f.focus == shown.xwindow) << f.what;
        retrieved.clear();
    }

    XDestroyWindow(observer, elsewhere);
    XSync(observer, False);
    CloseTestWindow(shown.hwnd);
}

TEST_F(Platform, GetAsyncKeyStateLeavesWindowEventsQueuedInOrderAndSendsNothing)
{
    ASSERT_TRUE(HasXTest()) << "X server without XTEST";
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestAsyncOrder", "ZUNA async order", 0, 0, 100, 100, &shown));
    // The paint from the first showing is consumed here, so that the WM_PAINT checked later can
    // only come from XClearArea.
    ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_PAINT, 0); })) << "mapping exposes the window";
    Window elsewhere = FocusElsewhere();
    // Uses up any earlier press of F5, so the 1 expected below belongs to the tap in this test.
    GetAsyncKeyState(VK_F5);
    retrieved.clear();
    seen.clear();

    // A tap on the keyboard among events for the window, all queued unread
    SendKey(shown.xwindow, XK_a, 0, true);
    // The focus is elsewhere, so this tap changes the keyboard state but sends the layer's window
    // no key event. That is why F5 is missing from the expected order.
    ASSERT_NO_FATAL_FAILURE(PressKey(XK_F5, true));
    ASSERT_NO_FATAL_FAILURE(PressKey(XK_F5, false));
    SendKey(shown.xwindow, XK_a, 0, false);
    // The final True asks for an Expose event, which becomes the WM_PAINT that ends the sequence.
    XClearArea(observer, shown.xwindow, 0, 0, 10, 10, True);
    XSync(observer, False);
    EXPECT_EQ(GetAsyncKeyState(VK_F5), 1) << "the tap among the window's events";
    EXPECT_TRUE(seen.empty());
    // Without dispatch nothing is translated or passed to TestProc, so retrieved holds just the
    // queue's own messages, in order.
    ASSERT_TRUE(PumpUntil([] { return Retrieved(WM_PAINT, 0); }, false));
    std::vector<UINT> order;
    for (const MSG& msg : retrieved) {
        order.push_back(msg.message);
        EXPECT_EQ(msg.hwnd, shown.hwnd);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_PAINT}));
    EXPECT_TRUE(Retrieved(WM_KEYDOWN, 'A'));
    EXPECT_TRUE(Retrieved(WM_KEYUP, 'A'));

    // A close request read by GetAsyncKeyState still waits for PeekMessageA
    SendDeleteWindow(shown.xwindow);
    EXPECT_EQ(GetAsyncKeyState(VK_F5), 0);
    EXPECT_TRUE(seen.empty()) << "GetAsyncKeyState sends the window procedure nothing";
    // The window still has a device context, so the close request has not been acted on yet.
    EXPECT_NE(GetDC(shown.hwnd), nullptr);
    ASSERT_TRUE(PumpUntil([] { return WasSent(WM_NCDESTROY); }));
    // The close request arrives as a system command, which leads to WM_CLOSE and then to the two
    // destruction messages. The window is gone after this, so the test does not call
    // CloseTestWindow.
    EXPECT_EQ(SeenMessagesExcept(WM_PAINT), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));

    XDestroyWindow(observer, elsewhere);
    XSync(observer, False);
}

TEST_F(Platform, GetFocusIsOurWindowOnlyWhileItHasTheKeyboardFocus)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestGetFocus", "ZUNA get focus", 0, 0, 100, 100, &shown));
    XSetInputFocus(observer, shown.xwindow, RevertToParent, CurrentTime);
    XSync(observer, False);
    // No messages are pumped between the focus change and this call, so the answer must be right
    // without the test reading the focus events first.
    EXPECT_EQ(GetFocus(), shown.hwnd);

    Window elsewhere = FocusElsewhere();
    EXPECT_EQ(GetFocus(), nullptr) << "another client's window has the focus";
    XSetInputFocus(observer, shown.xwindow, RevertToParent, CurrentTime);
    XSync(observer, False);
    EXPECT_EQ(GetFocus(), shown.hwnd) << "the focus came back";
    // The focus is already back on the test window, so destroying this one does not move it.
    XDestroyWindow(observer, elsewhere);
    XSync(observer, False);

    CloseTestWindow(shown.hwnd);
    EXPECT_EQ(GetFocus(), nullptr) << "a closed window has no focus";
}

} // namespace
