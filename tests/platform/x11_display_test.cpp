// The display's X error handling.
#include "tests/platform/test_window.h"

#include <cstdlib>

#include "platform/x11_state.h"

#include <GL/glx.h>

namespace {

TEST_F(Platform, XErrorsAboutWindowsThatAreGoneLeaveTheRunGoingOthersEndIt)
{
    // NOTE: each death test runs in a fresh process with a connection of its
    // own; a forked child would share the X connection with this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestErrors", "ZUNA errors", 0, 0, 64, 64, &shown));
    HDC hdc = GetDC(shown.hwnd);
    PIXELFORMATDESCRIPTOR pfd = TestPixelFormat();
    ASSERT_TRUE(SetPixelFormat(hdc, ChoosePixelFormat(hdc, &pfd), &pfd));
    XID glx_window = X11WindowFromDc(hdc)->glx_window;
    ASSERT_NE(glx_window, 0u);
    int glx_error_base = 0, glx_event_base = 0;
    ASSERT_TRUE(glXQueryExtension(observer, &glx_error_base, &glx_event_base));
    const int GLX_BAD_WINDOW = glx_error_base + 12;
    // Another client destroys the window; the layer has not heard of it yet.
    Window gone = shown.xwindow;
    XDestroyWindow(observer, gone);
    XSync(observer, False);

    Display* display = X11Display();
    const struct {
        const char* what;
        std::function<void()> request;
        int error_code;
        int exit_status;
        const char* stderr_pattern;
    } cases[] = {
        {"mapping the window", [&] { XMapWindow(display, gone); }, BadWindow, 0, "^$"},
        {"the window's geometry",
         [&] {
             Window root = 0;
             int x = 0, y = 0;
             unsigned width = 0, height = 0, border = 0, depth = 0;
             XGetGeometry(display, gone, &root, &x, &y, &width, &height, &border, &depth);
         },
         BadDrawable, 0, "^$"},
        {"destroying its GLX window", [&] { glXDestroyWindow(display, glx_window); }, GLX_BAD_WINDOW, 0, "^$"},
        {"the name of no atom", [&] { XGetAtomName(display, (Atom)0x7FFFFFF); }, BadAtom, 1,
         "X Error of failed request: +BadAtom"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                c.request();
                XSync(display, False);
                std::exit(0);
            },
            ::testing::ExitedWithCode(c.exit_status), c.stderr_pattern)
            << c.what;
        // The request does fail: the trap sees the error the handler let pass.
        X11BeginErrorTrap();
        c.request();
        EXPECT_EQ(X11EndErrorTrap(), c.error_code) << c.what;
    }
    EXPECT_TRUE(PumpUntil([] { return WasSent(WM_NCDESTROY); })) << "the layer hears of the destruction";
}

} // namespace
