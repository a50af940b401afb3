// The subset of Win32 and WGL that zuna calls, declared for targets without the
// Windows SDK. Names, layouts and values are the published Win32 ones; the Linux
// layer in this folder and the test fake both implement these functions.
//
// The Linux layer (x11_display.cpp, x11_window.cpp, x11_messages.cpp,
// x11_keyboard.cpp over Xlib, wgl_glx.cpp over GLX 1.3) keeps these semantics:
// - One X display, opened by the first CreateWindowExA; one thread. Top-level
//   windows only; the X window is the client area (AdjustWindowRectEx adds no
//   frame), fixed in size. ShowWindow returns once the window is mapped (or
//   unmapped), destroyed by another client (its WM_DESTROY follows from the
//   queue), or its map request failed, or after 2 s: a window manager that never
//   maps it does not stall start-up, and the window then counts as shown.
// - A display that cannot be opened or a window that cannot be created is
//   reported in one line on standard error: the display and why.
// - One posted-message queue, filled from X events by PeekMessageA: key messages
//   with Windows virtual keys and lParam bits, one pending WM_PAINT per window,
//   WM_QUIT last as a flag. TranslateMessage puts WM_CHAR/WM_SYSCHAR ahead of
//   the key messages already queued.
// - Sent, not posted: the window manager's WM_DELETE_WINDOW arrives as
//   WM_SYSCOMMAND SC_CLOSE; DefWindowProcA turns it into WM_CLOSE, WM_CLOSE into
//   the window's destruction, and Alt+F4 (WM_SYSKEYDOWN VK_F4) into SC_CLOSE.
//   A window another X client destroys is destroyed as on Windows: WM_DESTROY,
//   then WM_NCDESTROY; X errors about windows that are gone do not end the run.
// - GetAsyncKeyState reads the keyboard of the whole display, whichever window
//   has the focus: bit 15 from what is down now, bit 0 from XInput 2 raw key
//   presses since the last call for that key (down-now only without XInput 2).
// - GetFocus is the window of ours that has the display's keyboard focus, or
//   null while another client's window has it, asked from any thread.
// - A pixel format is a 1-based index into the screen's GLX FBConfigs with the
//   windows' visual; wglGetProcAddress hands out what GLX gives for any name.
// Left out: DestroyWindow, child windows, moving and resizing, mouse input,
// other threads and their queues, overlay planes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned long long DWORDLONG;
typedef int32_t LONG;
typedef int16_t SHORT;
typedef unsigned int UINT;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;

#define ZUNA_DECLARE_HANDLE(name)                                                                                      \
    struct name##__ {                                                                                                  \
        int unused;                                                                                                    \
    };                                                                                                                 \
    typedef struct name##__* name

ZUNA_DECLARE_HANDLE(HWND);
ZUNA_DECLARE_HANDLE(HDC);
ZUNA_DECLARE_HANDLE(HGLRC);
ZUNA_DECLARE_HANDLE(HINSTANCE);
ZUNA_DECLARE_HANDLE(HICON);
ZUNA_DECLARE_HANDLE(HBRUSH);
ZUNA_DECLARE_HANDLE(HMENU);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef void* HGDIOBJ;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(WINAPI* PROC)(void);

#define TRUE 1
#define FALSE 0

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;

// What lParam points to in WM_NCCREATE and WM_CREATE.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagPIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

#define MAKEINTRESOURCEA(i) ((LPCSTR)(ULONG_PTR)((WORD)(i)))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define BLACK_BRUSH 4

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_CLASSDC 0x0040

#define WS_OVERLAPPED 0x00000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_APPWINDOW 0x00040000L

#define SW_HIDE 0
#define SW_SHOW 5

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112
#define WM_LBUTTONDOWN 0x0201
#define MK_LBUTTON 0x0001
#define WM_IME_SETCONTEXT 0x0281

#define SC_MOVE 0xF010
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_OEM_COMMA 0xBC
#define VK_OEM_PERIOD 0xBE

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0

#define WGL_SWAP_MAIN_PLANE 0x00000001

// Crashes and memory, for the programs that watch the driver (linux_process.cpp):
// a fault, bus error, arithmetic or illegal-instruction signal reaches the filter as
// its Windows exception, on a stack of its own; the filter's answer is not looked at,
// the process ends after it with status 1. The counters hold the resident bytes.
typedef struct _EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[15];
} EXCEPTION_RECORD;
typedef struct _EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    void* ContextRecord;
} EXCEPTION_POINTERS;
typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS*);
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define EXCEPTION_EXECUTE_HANDLER 1

typedef void* HANDLE;
typedef struct _PROCESS_MEMORY_COUNTERS {
    DWORD cb;
    DWORD PageFaultCount;
    size_t PeakWorkingSetSize;
    size_t WorkingSetSize;
    size_t QuotaPeakPagedPoolUsage;
    size_t QuotaPagedPoolUsage;
    size_t QuotaPeakNonPagedPoolUsage;
    size_t QuotaNonPagedPoolUsage;
    size_t PagefileUsage;
    size_t PeakPagefileUsage;
} PROCESS_MEMORY_COUNTERS;

// The machine's memory: only the fields the programs read are filled on Linux
typedef struct _MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

// 100 ns units
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

#ifdef __cplusplus
extern "C" {
#endif

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
HANDLE WINAPI GetCurrentProcess(void);
BOOL WINAPI TerminateProcess(HANDLE process, UINT exit_code);
BOOL WINAPI GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD size);
BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer);
BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creation_time, LPFILETIME exit_time, LPFILETIME kernel_time,
                            LPFILETIME user_time);

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI ShowWindow(HWND hwnd, int cmd_show);
BOOL WINAPI UpdateWindow(HWND hwnd);
int WINAPI ShowCursor(BOOL show);
HMODULE WINAPI GetModuleHandleA(LPCSTR module_name);
// The length copied without its zero; the size needed, zero included, when buffer is too small; 0 on failure
DWORD WINAPI GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR icon_name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursor_name);
HGDIOBJ WINAPI GetStockObject(int object);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
void WINAPI PostQuitMessage(int exit_code);
SHORT WINAPI GetAsyncKeyState(int vkey);
HWND WINAPI GetFocus(void);
BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);
HDC WINAPI GetDC(HWND hwnd);
int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);

HGLRC WINAPI wglCreateContext(HDC hdc);
BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc);
PROC WINAPI wglGetProcAddress(LPCSTR name);
BOOL WINAPI wglSwapLayerBuffers(HDC hdc, UINT planes);
BOOL WINAPI wglDeleteContext(HGLRC hglrc);

// The console's control handler, one at a time: SIGINT comes as CTRL_C_EVENT and
// SIGTERM as CTRL_CLOSE_EVENT, on a thread of its own as on Windows; without a
// handler, or when it returns FALSE, the signal ends the process as it would have.
#define CTRL_C_EVENT 0
#define CTRL_CLOSE_EVENT 2
typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD ctrl_type);
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

#ifdef __cplusplus
}
#endif
