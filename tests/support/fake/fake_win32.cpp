// The fake's Win32 and WGL side.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/main_window.h"
#include "tests/support/fake/fake.h"
#include "particles/particle_buffers.h"
#include "particles/particle_passes.h"
#include "shaders/program_builder.h"

// Distinct nonzero values, so a recorded call shows which handle was passed. They point at nothing
// and are only compared and printed.
const HWND FAKE_HWND = (HWND)(uintptr_t)0x1001;
const HDC FAKE_HDC = (HDC)(uintptr_t)0x2002;
const HGLRC FAKE_HGLRC = (HGLRC)(uintptr_t)0x3003;
const HINSTANCE FAKE_HINSTANCE = (HINSTANCE)(uintptr_t)0x4004;
const HICON FAKE_HICON = (HICON)(uintptr_t)0x5005;
const HCURSOR FAKE_HCURSOR = (HCURSOR)(uintptr_t)0x6006;
const HGDIOBJ FAKE_BLACK_BRUSH = (HGDIOBJ)(uintptr_t)0x7007;
// Nonzero, so a window procedure that passes on DefWindowProcA's result can be told from one that
// returns 0.
const LRESULT FAKE_DEF_RESULT = 0xDEF;
const int FAKE_PIXEL_FORMAT = 7;

// The one state shared by the Win32, WGL and GL fakes: tests write their script into it and read
// back what was recorded.
FakeState fake;

void Record(const char* format, ...)
{
    // With recording off, the on_call hook does not run either; the entries still answer and
    // change state as usual.
    if (!fake.recording)
        return;
    // A longer call is cut to 511 characters, and vsnprintf still terminates it.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    fake.calls.push_back(text);
    // Runs once the call is stored. A hook that itself calls a fake entry comes back here, so it
    // must see to it that this ends.
    if (fake.on_call)
        fake.on_call(fake.calls.back());
}

static const char* Text(LPCSTR text)
{
    if (text == NULL)
        return "NULL";
    // Win32 passes resource numbers as pointers below 0x10000. They lead to no text, so printing
    // one with %s would read a bad address.
    if ((uintptr_t)text < 0x10000)
        return "RESOURCE";
    return text;
}

void FakeReset()
{
    // Replaces the script, the records and the hooks in one step, so nothing set for an earlier
    // test stays behind.
    fake = FakeState();

    // The system's globals as the process starts
    main_window_class.hInstance = NULL;
    main_window_class.hIcon = NULL;
    main_window_class.hCursor = NULL;
    main_window_class.hbrBackground = NULL;
    main_window_class.lpszMenuName = NULL;
    main_window_class.lpszClassName = NULL;
    main_window_class.hIconSm = NULL;
    // The run-time GL functions are gone after this; they must be loaded again before anything
    // calls through the table.
    memset(&gl_entry_points, 0, sizeof(gl_entry_points));
    memset(particle_buffers, 0, sizeof(particle_buffers));
    ctrl_prog = 0;
    render_prog = 0;
    tf_query = 0;
}

void FakeResetWithGlContext()
{
    FakeReset();
    // Must come before the load: without a current context wglGetProcAddress gives NULL for every
    // name.
    fake.context_current = true;
    LoadGlEntryPoints();
    // The load records a call for each lookup. Clearing them lets the test start from empty lists.
    fake.calls.clear();
    fake.requested_names.clear();
}

MSG FakeMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    MSG msg = {};
    msg.hwnd = FAKE_HWND;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    return msg;
}

// Returns the matching calls in the order they were made, so one list can check the order between
// several functions.
std::vector<std::string> FakeCallsStartingWith(const std::vector<std::string>& prefixes)
{
    std::vector<std::string> found;
    for (const std::string& call : fake.calls) {
        for (const std::string& prefix : prefixes) {
            if (call.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(call);
                // A call that matches two prefixes, such as "gl" and "glDraw", is taken once.
                break;
            }
        }
    }
    return found;
}

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    Record("RegisterClassExA(%s)", Text(wc->lpszClassName));
    // Copied whole, because DispatchMessageA later calls the window procedure in it and the
    // caller's structure may be gone by then.
    fake.registered_class = *wc;
    fake.class_registered = true;
    return 0xC001;
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    Record("CreateWindowExA(0x%X, %s, %s, 0x%X, %d, %d, %d, %d, %p, %p, %p, %p)", (unsigned)ex_style, Text(class_name),
           Text(window_name), (unsigned)style, x, y, width, height, (void*)parent, (void*)menu, (void*)instance, param);
    if (fake.fail_window)
        return NULL;
    return FAKE_HWND;
}

// The fake's window always has the focus
HWND WINAPI GetFocus(void)
{
    Record("GetFocus()");
    return FAKE_HWND;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style)
{
    Record("AdjustWindowRectEx(%d, %d, %d, %d, 0x%X, %d, 0x%X)", (int)rect->left, (int)rect->top, (int)rect->right,
           (int)rect->bottom, (unsigned)style, menu, (unsigned)ex_style);
    // A fixed frame of 3 pixels with a 23-pixel caption
    rect->left -= 3;
    // 23 for the caption and 3 for the frame: a client area of 0, 0, 640, 480 becomes -3, -26,
    // 643, 483.
    rect->top -= 26;
    rect->right += 3;
    rect->bottom += 3;
    return TRUE;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    Record("SetRect(%d, %d, %d, %d)", left, top, right, bottom);
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd_show)
{
    Record("ShowWindow(%p, %d)", (void*)hwnd, cmd_show);
    return FALSE;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
    Record("SetWindowTextA(%p, %s)", (void*)hwnd, Text(text));
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    Record("UpdateWindow(%p)", (void*)hwnd);
    return TRUE;
}

int WINAPI ShowCursor(BOOL show)
{
    Record("ShowCursor(%d)", show);
    return 1;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR module_name)
{
    Record("GetModuleHandleA(%s)", Text(module_name));
    return FAKE_HINSTANCE;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR icon_name)
{
    // The name is printed as a number, which suits the resource numbers passed here.
    Record("LoadIconA(%p, %d)", (void*)instance, (int)(uintptr_t)icon_name);
    return FAKE_HICON;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursor_name)
{
    Record("LoadCursorA(%p, %d)", (void*)instance, (int)(uintptr_t)cursor_name);
    return FAKE_HCURSOR;
}

HGDIOBJ WINAPI GetStockObject(int object)
{
    Record("GetStockObject(%d)", object);
    return FAKE_BLACK_BRUSH;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove)
{
    Record("PeekMessageA(%p, %u, %u, %u)", (void*)hwnd, filter_min, filter_max, remove);
    // A drain is the run of calls up to the one that finds the queue empty or hands out WM_QUIT.
    // Its first call takes in one scripted batch, so a batch of two messages gives TRUE, TRUE,
    // FALSE, and the call after that opens the next drain.
    if (!fake.drain_open) {
        fake.drain_open = true;
        fake.drain_count++;
        // Runs before the batch is queued, so a message the hook posts comes ahead of it, and a
        // batch the hook adds to an empty script is used at once.
        if (fake.on_new_drain)
            fake.on_new_drain();
        if (!fake.drain_batches.empty()) {
            for (const MSG& queued : fake.drain_batches.front())
                fake.queue.push_back(queued);
            fake.drain_batches.pop_front();
        }
    }
    if (fake.queue.empty()) {
        fake.drain_open = false;
        return FALSE;
    }
    *msg = fake.queue.front();
    // Without PM_REMOVE the message stays at the front and the next call returns it again.
    if (remove & PM_REMOVE)
        fake.queue.pop_front();
    // A message loop stops at WM_QUIT without seeing the queue empty, so the drain has to be
    // closed here. Messages behind it stay queued.
    if (msg->message == WM_QUIT)
        fake.drain_open = false;
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    Record("TranslateMessage(0x%X)", msg->message);
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    Record("DispatchMessageA(0x%X)", msg->message);
    // A message without a window, like the one PostQuitMessage queues, reaches no window
    // procedure.
    if (!fake.class_registered || msg->hwnd == NULL)
        return 0;
    return fake.registered_class.lpfnWndProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Record("DefWindowProcA(%p, 0x%X, 0x%llX, 0x%llX)", (void*)hwnd, msg, (unsigned long long)wparam,
           (unsigned long long)lparam);
    return FAKE_DEF_RESULT;
}

void WINAPI PostQuitMessage(int exit_code)
{
    Record("PostQuitMessage(%d)", exit_code);
    MSG quit = {};
    quit.message = WM_QUIT;
    quit.wParam = (WPARAM)exit_code;
    // Queued at the end, so messages already waiting are handed out first.
    fake.queue.push_back(quit);
}

SHORT WINAPI GetAsyncKeyState(int vkey)
{
    Record("GetAsyncKeyState(0x%X)", vkey);
    fake.key_polls++;
    // Each poll takes the next scripted state, whichever key is asked for; once they are used up,
    // every key reads as not pressed.
    if (fake.key_states.empty())
        return 0;
    SHORT state = fake.key_states.front();
    fake.key_states.pop_front();
    return state;
}

HDC WINAPI GetDC(HWND hwnd)
{
    Record("GetDC(%p)", (void*)hwnd);
    return FAKE_HDC;
}

// Writes each byte as two hex digits, so a difference in any field shows in the recorded call. The
// 40-byte structure gives 80 characters, well within Record's limit.
static std::string PixelFormatText(const PIXELFORMATDESCRIPTOR* pfd)
{
    const BYTE* bytes = (const BYTE*)pfd;
    std::string text;
    char hex[4];
    for (size_t i = 0; i < sizeof(*pfd); i++) {
        snprintf(hex, sizeof(hex), "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd)
{
    Record("ChoosePixelFormat(%p, %s)", (void*)hdc, PixelFormatText(pfd).c_str());
    return FAKE_PIXEL_FORMAT;
}

BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd)
{
    Record("SetPixelFormat(%p, %d, %s)", (void*)hdc, format, PixelFormatText(pfd).c_str());
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC hdc)
{
    Record("wglCreateContext(%p)", (void*)hdc);
    if (fake.fail_context)
        return NULL;
    return FAKE_HGLRC;
}

BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    Record("wglMakeCurrent(%p, %p)", (void*)hdc, (void*)hglrc);
    // Decides whether wglGetProcAddress answers. Passing a NULL context releases the current one
    // and returns FALSE here.
    fake.context_current = hglrc != NULL;
    return hglrc != NULL;
}

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    Record("wglGetProcAddress(%s)", name);
    // Noted before the checks, so names that get NULL are listed too.
    fake.requested_names.push_back(name);
    // fake.missing_entries plays a driver that lacks a function, even one the fake has.
    if (!fake.context_current || fake.missing_entries.count(name) != 0)
        return NULL;
    return FakeGlEntryPoint(name);
}

BOOL WINAPI wglSwapLayerBuffers(HDC hdc, UINT planes)
{
    Record("wglSwapLayerBuffers(%p, %u)", (void*)hdc, planes);
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC hglrc)
{
    Record("wglDeleteContext(%p)", (void*)hglrc);
    fake.context_current = false;
    return TRUE;
}

} // extern "C"
