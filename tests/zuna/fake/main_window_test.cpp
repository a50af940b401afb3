/*
 * Checks the window procedure, the message drain and the opening of the main window by comparing
 * the fake's call log with expected text. Messages reach the procedure either by a direct call or
 * through a drain, which peeks, translates and dispatches until the queue is empty or a quit
 * message turns up. The drain tests that dispatch register the global class record first, since
 * dispatch finds the procedure through it. Expected null pointers read (nil), which is how glibc
 * prints them.
 */
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "tests/support/fake/fake.h"

namespace {

struct MainWindowTest : testing::Test {
    void SetUp() override { FakeReset(); }
};

// Quitting and default processing are independent: Esc does both, WM_CLOSE only quits, and a
// blocked screen saver does neither and returns 0.
struct ProcCase {
    const char* what;
    UINT message;
    WPARAM wparam;
    bool posts_quit;
    bool default_processing;
    LRESULT result;
};

TEST_F(MainWindowTest, WindowProcedureAnswersEachMessageAsItsTableSays)
{
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so commands must be matched
    // without them: SC_SCREENSAVE | 0xF is 0xF14F, and masking with 0xFFF0 gives back 0xF140.
    const ProcCase cases[] = {
        {"close", WM_CLOSE, 0, true, false, 0},
        {"destroy", WM_DESTROY, 0, true, false, 0},
        {"Esc", WM_KEYDOWN, VK_ESCAPE, true, true, FAKE_DEF_RESULT},
        {"F5", WM_KEYDOWN, VK_F5, false, true, FAKE_DEF_RESULT},
        {"letter A", WM_KEYDOWN, 'A', false, true, FAKE_DEF_RESULT},
        {"Esc released", WM_KEYUP, VK_ESCAPE, false, true, FAKE_DEF_RESULT},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, false, false, 0},
        {"screen saver, low bits set", WM_SYSCOMMAND, SC_SCREENSAVE | 0xF, false, false, 0},
        {"monitor power", WM_SYSCOMMAND, SC_MONITORPOWER, false, false, 0},
        {"monitor power, low bits set", WM_SYSCOMMAND, SC_MONITORPOWER | 0x2, false, false, 0},
        {"system close", WM_SYSCOMMAND, SC_CLOSE, false, true, FAKE_DEF_RESULT},
        {"system move", WM_SYSCOMMAND, SC_MOVE | 0x2, false, true, FAKE_DEF_RESULT},
        {"keyboard menu", WM_SYSCOMMAND, SC_KEYMENU, false, true, FAKE_DEF_RESULT},
        {"IME context", WM_IME_SETCONTEXT, 1, false, false, 0},
        {"paint", WM_PAINT, 0, false, true, FAKE_DEF_RESULT},
        {"char", WM_CHAR, 'a', false, true, FAKE_DEF_RESULT},
    };
    for (const ProcCase& c : cases) {
        // Resets per row, or the calls of earlier rows would stay in the log compared below.
        FakeReset();
        LRESULT result = MainWindowProc(FAKE_HWND, c.message, c.wparam, 0x1234);
        EXPECT_EQ(result, c.result) << c.what;

        // When a row has both calls, the quit must be posted before the default processing, as Esc
        // shows.
        std::vector<std::string> expected;
        if (c.posts_quit)
            expected.push_back("PostQuitMessage(0)");
        if (c.default_processing) {
            char call[128];
            snprintf(call, sizeof(call), "DefWindowProcA(%p, 0x%X, 0x%llX, 0x1234)", (void*)FAKE_HWND, c.message,
                     (unsigned long long)c.wparam);
            expected.push_back(call);
        }
        EXPECT_EQ(fake.calls, expected) << c.what;
    }
}

TEST_F(MainWindowTest, DrainOnAnEmptyQueuePeeksOnceAndReportsNoQuit)
{
    EXPECT_TRUE(DrainMessageQueue());
    // One peek is enough to find the queue empty. The final 1 is PM_REMOVE, so messages are taken
    // off the queue rather than just looked at.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"PeekMessageA((nil), 0, 0, 1)"});
}

TEST_F(MainWindowTest, DrainDispatchesUntilEmpty)
{
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, 'A'), FakeMessage(WM_PAINT)});
    RegisterClassExA(&main_window_class);
    // Drops the RegisterClassExA entry so that the log starts with the first peek.
    fake.calls.clear();

    EXPECT_TRUE(DrainMessageQueue());
    std::vector<std::string> expected = {
        "PeekMessageA((nil), 0, 0, 1)", "TranslateMessage(0x100)",
        "DispatchMessageA(0x100)",      "DefWindowProcA(0x1001, 0x100, 0x41, 0x0)",
        "PeekMessageA((nil), 0, 0, 1)", "TranslateMessage(0xF)",
        "DispatchMessageA(0xF)",        "DefWindowProcA(0x1001, 0xF, 0x0, 0x0)",
        "PeekMessageA((nil), 0, 0, 1)",
    };
    EXPECT_EQ(fake.calls, expected);
}

TEST_F(MainWindowTest, QuitMessageEndsTheDrainAndLeavesWhatIsBehindIt)
{
    MSG behind = FakeMessage(WM_KEYDOWN, 'B');
    fake.drain_batches.push_back({FakeMessage(WM_PAINT), FakeMessage(WM_QUIT), behind});
    RegisterClassExA(&main_window_class);
    fake.calls.clear();

    EXPECT_FALSE(DrainMessageQueue());
    // WM_QUIT is neither translated nor dispatched; only the WM_PAINT ahead of it, 0xF, goes
    // through.
    EXPECT_EQ(FakeCallsStartingWith({"TranslateMessage", "DispatchMessageA"}),
              (std::vector<std::string>{"TranslateMessage(0xF)", "DispatchMessageA(0xF)"}));
    // Fatal, since front() on an empty queue is undefined.
    ASSERT_EQ(fake.queue.size(), 1u);
    EXPECT_EQ(fake.queue.front().message, (UINT)WM_KEYDOWN);
    EXPECT_EQ(fake.queue.front().wParam, (WPARAM)'B');
}

TEST_F(MainWindowTest, EscDispatchedInADrainEndsThatSameDrain)
{
    // The batch holds no WM_QUIT, so a false result must come from the quit that the window
    // procedure posts while Esc is being dispatched, picked up by a later peek of the same drain.
    fake.drain_batches.push_back({FakeMessage(WM_KEYDOWN, VK_ESCAPE)});
    RegisterClassExA(&main_window_class);

    EXPECT_FALSE(DrainMessageQueue());
}

TEST_F(MainWindowTest, OpenMainWindowRegistersCreatesAndShowsInOrder)
{
    HWND hwnd = OpenMainWindow("ZUNA", 1280, 720);

    EXPECT_EQ(hwnd, FAKE_HWND);
    // The client area asked for is 1280 by 720, so the window must be larger: 1280 + 3 + 3 = 1286
    // wide and 720 + 3 + 3 + 23 = 749 high. The position stays 0, 0 and does not take the adjusted
    // rectangle's negative corner.
    std::vector<std::string> expected = {
        "LoadIconA((nil), 32512)",
        "LoadCursorA((nil), 32512)",
        "GetStockObject(4)",
        "GetModuleHandleA(NULL)",
        "RegisterClassExA(ZUNA)",
        "SetRect(0, 0, 1280, 720)",
        "AdjustWindowRectEx(0, 0, 1280, 720, 0xC80000, 0, 0x40100)",
        // The fake's frame: 3 pixels around, 23 more for the caption
        "CreateWindowExA(0x40100, ZUNA, ZUNA, 0xC80000, 0, 0, 1286, 749, (nil), (nil), 0x4004, (nil))",
        "ShowWindow(0x1001, 5)",
        "UpdateWindow(0x1001)",
        "ShowCursor(1)",
    };
    EXPECT_EQ(fake.calls, expected);
}

TEST_F(MainWindowTest, ClassRecordHoldsItsValues)
{
    const char* title = "ZUNA";
    OpenMainWindow(title, 1280, 720);

    // 80 is the size of WNDCLASSEXA with 8-byte pointers; a 32-bit build would give 48.
    EXPECT_EQ(main_window_class.cbSize, 80u);
    EXPECT_EQ(main_window_class.style, 0x43u);
    EXPECT_EQ(main_window_class.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(main_window_class.cbClsExtra, 0);
    EXPECT_EQ(main_window_class.cbWndExtra, 0);
    EXPECT_EQ(main_window_class.hInstance, FAKE_HINSTANCE);
    EXPECT_EQ(main_window_class.hIcon, FAKE_HICON);
    EXPECT_EQ(main_window_class.hCursor, FAKE_HCURSOR);
    EXPECT_EQ((HGDIOBJ)main_window_class.hbrBackground, FAKE_BLACK_BRUSH);
    EXPECT_EQ(main_window_class.lpszMenuName, nullptr);
    // Compares addresses, not text: the record keeps the caller's pointer, so the title must live
    // as long as the record is used.
    EXPECT_EQ(main_window_class.lpszClassName, title);
    EXPECT_EQ(main_window_class.hIconSm, nullptr);
}

TEST_F(MainWindowTest, SecondOpenKeepsTheClassAndOnlyRefreshesTheInstance)
{
    const char* first_title = "ZUNA";
    OpenMainWindow(first_title, 1280, 720);
    // Cleared so that the value found after the second open can only have been stored by that
    // open.
    main_window_class.hInstance = NULL;
    fake.calls.clear();

    OpenMainWindow("OTHER", 640, 480);

    EXPECT_EQ(main_window_class.lpszClassName, first_title);
    EXPECT_EQ(main_window_class.hInstance, FAKE_HINSTANCE);
    EXPECT_TRUE(FakeCallsStartingWith({"LoadIconA", "LoadCursorA", "GetStockObject"}).empty());
    // The class is registered again under its first name, even though the second open asked for
    // another title.
    EXPECT_EQ(FakeCallsStartingWith({"GetModuleHandleA", "RegisterClassExA"}),
              (std::vector<std::string>{"GetModuleHandleA(NULL)", "RegisterClassExA(ZUNA)"}));
}

} // namespace
