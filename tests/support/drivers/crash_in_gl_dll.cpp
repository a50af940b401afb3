// crash_in_gl.cpp's driver for the Windows build, whose GL calls Wine makes on
// the host, where a fault only fails the call: a copy of the program imports
// opengl32's functions from this library instead, which forwards every one but
// wglGetProcAddress (check_test.sh makes the list from the program's imports).
// Its glBeginTransformFeedback accesses address 0 in its Nth call
// ($CRASH_IN_GL_AT, from 1), in the program's own process, as a crashing Windows
// driver would.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

typedef void(WINAPI* BeginTransformFeedback)(unsigned);

static BeginTransformFeedback real_begin = nullptr;
static int calls = 0;

static void WINAPI CrashingBegin(unsigned mode)
{
    const char* at = getenv("CRASH_IN_GL_AT");
    if (at != nullptr && ++calls == atoi(at))
        *(volatile int*)nullptr = 0;
    real_begin(mode);
}

extern "C" PROC WINAPI CrashingGetProcAddress(LPCSTR name)
{
    static PROC(WINAPI * real)(LPCSTR) =
        (PROC(WINAPI*)(LPCSTR))(void*)GetProcAddress(LoadLibraryA("opengl32.dll"), "wglGetProcAddress");
    PROC entry = real(name);
    if (entry == nullptr || strcmp(name, "glBeginTransformFeedback") != 0)
        return entry;
    real_begin = (BeginTransformFeedback)(void*)entry;
    return (PROC)(void*)CrashingBegin;
}
