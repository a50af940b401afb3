// The platform's own declarations of Win32, WGL and OpenGL 1.1: the Windows SDK or
// MinGW-w64 on Windows, our declarations in platform/ everywhere else.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <GL/gl.h>
#else
#include "win32.h"
#include "gl11.h"
#endif
