// The main window: its class, its window procedure and the message drain.
#pragma once

#include "platform/os.h"

// The class record lives for the whole run; the window refers to it by name.
extern WNDCLASSEXA main_window_class;

HWND OpenMainWindow(const char* title, int width, int height);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
bool DrainMessageQueue();

// What GetAsyncKeyState tells of a key: down now, and pressed since the last poll
const int KEY_DOWN_BIT = 0x8000;
const int KEY_PRESSED_SINCE_BIT = 0x0001;
// One GetAsyncKeyState poll: the key is down, or was tapped since the last poll
bool KeyDownOrPressed(int virtual_key);
