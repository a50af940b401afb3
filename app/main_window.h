// The main window: its class, its window procedure and the message drain.
#pragma once

#include "platform/os.h"

// The class record lives for the whole run; the window refers to it by name.
extern WNDCLASSEXA main_window_class;

HWND OpenMainWindow(const char* title, int width, int height);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
bool DrainMessageQueue();
