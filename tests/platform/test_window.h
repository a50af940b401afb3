// What the platform tests share: a window procedure that records what it is
// sent, test windows, and a second X connection (the observer) that looks at the
// windows from outside and sends them events, as a window manager or a user would.
// NOTE: gtest before Xlib, which defines None and Bool as macros; win32.h before
// GL/glx.h, whose gl.h would otherwise define APIENTRY first.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

#include <X11/Xlib.h>

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

struct CreateSeen {
    int x, y, cx, cy;
    std::string name;
    LPVOID param;
};

// What the test window procedure was sent or dispatched, in order.
extern std::vector<Seen> seen;
// What PeekMessageA handed out, in order.
extern std::vector<MSG> retrieved;
extern CreateSeen create_seen;
// A message the procedure answers with fail_result instead of DefWindowProcA.
extern UINT fail_message;
extern LRESULT fail_result;

extern Display* observer;

const DWORD TEST_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

LRESULT CALLBACK TestProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
WNDCLASSEXA TestClass(LPCSTR name);
// Classes live as long as the process: each use gets a fresh name, so tests
// also pass when repeated.
std::string UniqueName(const char* base);
// Registers a class of its own for the caller and creates a window of it.
HWND CreateTestWindow(const char* class_base, LPCSTR caption, int x, int y, int width, int height);
// NOTE: there is no DestroyWindow in the layer; closing is what destroys.
void CloseTestWindow(HWND hwnd);

// The X window the layer made for a caption, 0 if there is none.
Window XWindowNamed(const char* caption);

// A test window, created and shown, and its X window as the observer finds it.
struct ShownWindow {
    HWND hwnd;
    Window xwindow;
};
// Fails fatally if a step fails: call it inside ASSERT_NO_FATAL_FAILURE.
void ShowTestWindow(const char* class_base, const char* caption, int x, int y, int width, int height,
                    ShownWindow* shown);

// A double-buffered RGBA pixel format with depth, as zuna asks for.
PIXELFORMATDESCRIPTOR TestPixelFormat();

// Key events and close requests sent to a window, as a window manager would.
void SendKey(Window window, KeySym keysym, unsigned state, bool press);
void SendDeleteWindow(Window window);
// A real key on the display's keyboard (XTEST), seen by the server on return.
void PressKey(KeySym keysym, bool press);

// Pumps the layer's queue, a bounded number of rounds, until done() holds.
// Each round drains the queue, then makes an observer round trip so events
// sent by the observer have reached the layer's connection.
bool PumpUntil(const std::function<bool()>& done, bool dispatch = true);
bool Retrieved(UINT message, WPARAM wparam);
bool WasSent(UINT message);
std::vector<UINT> SeenMessagesExcept(UINT skipped);

// Opens the observer and starts every test with an empty queue and record.
class Platform : public ::testing::Test {
protected:
    void SetUp() override;
};
