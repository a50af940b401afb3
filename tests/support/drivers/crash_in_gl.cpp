// Preloaded into a program: a driver that crashes inside the Nth call of
// glBeginTransformFeedback ($CRASH_IN_GL_AT, from 1), by an access to address 0 as
// a driver's own fault would be. The entry point is handed out by
// glXGetProcAddress(ARB), which a native program calls by name and Wine's
// driver finds with dlsym on libGL, so dlsym is taken over too.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef void (*BeginTransformFeedback)(unsigned);
typedef void (*(*GetProcAddress)(const unsigned char*))(void);
typedef void* (*Dlsym)(void*, const char*);

static BeginTransformFeedback real_begin = nullptr;
static GetProcAddress real_get_proc_address = nullptr;
static GetProcAddress real_get_proc_address_arb = nullptr;
static int calls = 0;

static void CrashingBegin(unsigned mode)
{
    const char* at = getenv("CRASH_IN_GL_AT");
    if (at != nullptr && ++calls == atoi(at))
        *(volatile int*)nullptr = 0;
    real_begin(mode);
}

static Dlsym RealDlsym()
{
    // NOTE: dlsym itself is taken over, so the real one is found by its version
    static Dlsym real = nullptr;
    if (real == nullptr)
        real = (Dlsym)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (real == nullptr)
        real = (Dlsym)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
    return real;
}

static void (*Hand(GetProcAddress real, const unsigned char* name))(void)
{
    void (*entry)(void) = real(name);
    if (entry == nullptr || strcmp((const char*)name, "glBeginTransformFeedback") != 0)
        return entry;
    real_begin = (BeginTransformFeedback)entry;
    return (void (*)(void))CrashingBegin;
}

static void (*HandArb(const unsigned char* name))(void)
{
    return Hand(real_get_proc_address_arb, name);
}

static void (*HandPlain(const unsigned char* name))(void)
{
    return Hand(real_get_proc_address, name);
}

extern "C" void (*glXGetProcAddressARB(const unsigned char* name))(void)
{
    if (real_get_proc_address_arb == nullptr)
        real_get_proc_address_arb = (GetProcAddress)RealDlsym()(RTLD_NEXT, "glXGetProcAddressARB");
    return HandArb(name);
}

extern "C" void (*glXGetProcAddress(const unsigned char* name))(void)
{
    if (real_get_proc_address == nullptr)
        real_get_proc_address = (GetProcAddress)RealDlsym()(RTLD_NEXT, "glXGetProcAddress");
    return HandPlain(name);
}

extern "C" void* dlsym(void* handle, const char* name)
{
    void* found = RealDlsym()(handle, name);
    if (found == nullptr)
        return found;
    if (strcmp(name, "glXGetProcAddressARB") == 0) {
        real_get_proc_address_arb = (GetProcAddress)found;
        return (void*)HandArb;
    }
    if (strcmp(name, "glXGetProcAddress") == 0) {
        real_get_proc_address = (GetProcAddress)found;
        return (void*)HandPlain;
    }
    return found;
}
