#include "app/main_window.h"

// The first five fields hold from program start; OpenMainWindow fills the rest
WNDCLASSEXA main_window_class = {
    .cbSize = sizeof(WNDCLASSEXA),
    .style = CS_VREDRAW | CS_HREDRAW | CS_CLASSDC,
    .lpfnWndProc = MainWindowProc,
    .cbClsExtra = 0,
    .cbWndExtra = 0,
    .hInstance = NULL,
    .hIcon = NULL,
    .hCursor = NULL,
    .hbrBackground = NULL,
    .lpszMenuName = NULL,
    .lpszClassName = NULL,
    .hIconSm = NULL,
};

static const DWORD MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU;
static const DWORD MAIN_WINDOW_EX_STYLE = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

HWND OpenMainWindow(const char* title, int width, int height)
{
    // Fill the class once; the record keeps pointing at the caller's title
    if (main_window_class.lpszClassName == NULL) {
        main_window_class.hIcon = LoadIconA(NULL, IDI_APPLICATION);
        main_window_class.hCursor = LoadCursorA(NULL, IDC_ARROW);
        main_window_class.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        main_window_class.lpszMenuName = NULL;
        main_window_class.lpszClassName = title;
        main_window_class.hIconSm = NULL;
    }
    main_window_class.hInstance = GetModuleHandleA(NULL);
    RegisterClassExA(&main_window_class);

    // Grow the client rectangle by the frame so the client area is width x height
    RECT rect;
    SetRect(&rect, 0, 0, width, height);
    AdjustWindowRectEx(&rect, MAIN_WINDOW_STYLE, FALSE, MAIN_WINDOW_EX_STYLE);

    HWND hwnd = CreateWindowExA(MAIN_WINDOW_EX_STYLE, title, title, MAIN_WINDOW_STYLE, 0, 0, rect.right - rect.left,
                                rect.bottom - rect.top, NULL, NULL, main_window_class.hInstance, NULL);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    ShowCursor(TRUE);
    return hwnd;
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_DESTROY:
    case WM_CLOSE:
        // Closing only asks the loop to end; the window lives until the process does
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_ESCAPE)
            PostQuitMessage(0);
        break;
    case WM_SYSCOMMAND:
        // Keep the screen saver and monitor power-down from interrupting the run
        if ((wparam & 0xFFF0) == SC_MONITORPOWER || (wparam & 0xFFF0) == SC_SCREENSAVE)
            return 0;
        break;
    case WM_IME_SETCONTEXT:
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

bool DrainMessageQueue()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        // Whatever waits behind the quit message stays in the queue
        if (msg.message == WM_QUIT)
            return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

bool KeyDownOrPressed(int virtual_key)
{
    return (GetAsyncKeyState(virtual_key) & (KEY_DOWN_BIT | KEY_PRESSED_SINCE_BIT)) != 0;
}
