// The platform's own declarations of Win32, WGL and OpenGL 1.1: the Windows SDK or
// MinGW-w64 on Windows, our declarations in this folder everywhere else. The one
// header of the system code that knows which target it is built for.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#include <GL/gl.h>
#else
#include "platform/win32.h"
#include "platform/gl11.h"
#endif
