// SetUnhandledExceptionFilter and GetProcessMemoryInfo over POSIX signals and
// /proc, for the programs that must say what the driver was doing when it died,
// GlobalMemoryStatusEx over /proc/meminfo for the one that fits its history to the machine,
// GetProcessTimes over getrusage for those that weigh a pass by the processor time
// it took, and GetCurrentDirectoryA for those that name their folder.
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "platform/win32.h"

static LPTOP_LEVEL_EXCEPTION_FILTER exception_filter = nullptr;
// The handler runs here, so a stack the driver's recursion used up can still be reported
static char crash_stack[1 << 16];

static DWORD ExceptionCodeOf(int signal_number)
{
    switch (signal_number) {
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        return EXCEPTION_INT_DIVIDE_BY_ZERO;
    }
    return EXCEPTION_ACCESS_VIOLATION;
}

static void OnCrashSignal(int signal_number, siginfo_t* info, void*)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = ExceptionCodeOf(signal_number);
    record.ExceptionAddress = info->si_addr;
    EXCEPTION_POINTERS pointers{&record, nullptr};
    if (exception_filter)
        exception_filter(&pointers);
    _exit(1);
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    LPTOP_LEVEL_EXCEPTION_FILTER previous = exception_filter;
    exception_filter = filter;
    static bool installed = false;
    if (!installed) {
        installed = true;
        stack_t alternate{};
        alternate.ss_sp = crash_stack;
        alternate.ss_size = sizeof(crash_stack);
        sigaltstack(&alternate, nullptr);
        struct sigaction action{};
        action.sa_sigaction = OnCrashSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        const int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
        for (int signal_number : CRASH_SIGNALS)
            sigaction(signal_number, &action, nullptr);
    }
    return previous;
}

HANDLE WINAPI GetCurrentProcess(void)
{
    return (HANDLE)(intptr_t)-1;
}

// Only the calling process, as the programs use it
BOOL WINAPI TerminateProcess(HANDLE, UINT exit_code)
{
    _exit((int)exit_code);
}

BOOL WINAPI GetProcessMemoryInfo(HANDLE, PROCESS_MEMORY_COUNTERS* counters, DWORD size)
{
    if (size < sizeof(PROCESS_MEMORY_COUNTERS))
        return FALSE;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm)
        return FALSE;
    unsigned long long total_pages = 0, resident_pages = 0;
    int read = fscanf(statm, "%llu %llu", &total_pages, &resident_pages);
    fclose(statm);
    if (read != 2)
        return FALSE;
    *counters = PROCESS_MEMORY_COUNTERS{};
    counters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    counters->WorkingSetSize = (size_t)resident_pages * (size_t)sysconf(_SC_PAGESIZE);
    counters->PagefileUsage = (size_t)total_pages * (size_t)sysconf(_SC_PAGESIZE);
    return TRUE;
}

// The physical memory and what is available of it (MemAvailable: free, and what the
// kernel can take back without swapping), the rest zero
BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer)
{
    if (buffer == NULL || buffer->dwLength != sizeof(MEMORYSTATUSEX))
        return FALSE;
    FILE* meminfo = fopen("/proc/meminfo", "r");
    if (!meminfo)
        return FALSE;
    unsigned long long total_kib = 0, available_kib = 0;
    bool total = false, available = false;
    char line[256];
    while (fgets(line, sizeof(line), meminfo) != NULL) {
        total = total || sscanf(line, "MemTotal: %llu kB", &total_kib) == 1;
        available = available || sscanf(line, "MemAvailable: %llu kB", &available_kib) == 1;
    }
    fclose(meminfo);
    if (!total || !available)
        return FALSE;
    *buffer = MEMORYSTATUSEX{};
    buffer->dwLength = sizeof(MEMORYSTATUSEX);
    buffer->ullTotalPhys = total_kib * 1024;
    buffer->ullAvailPhys = available_kib * 1024;
    buffer->dwMemoryLoad = total_kib == 0 ? 0 : (DWORD)(100 - available_kib * 100 / total_kib);
    return TRUE;
}

static FILETIME FileTimeOf(const struct timeval& time)
{
    unsigned long long units = (unsigned long long)time.tv_sec * 10000000ULL + (unsigned long long)time.tv_usec * 10ULL;
    FILETIME file_time;
    file_time.dwLowDateTime = (DWORD)(units & 0xFFFFFFFFULL);
    file_time.dwHighDateTime = (DWORD)(units >> 32);
    return file_time;
}

// Only the calling process's processor times, every thread's (a software driver's
// own threads among them); its start and end are not kept
BOOL WINAPI GetProcessTimes(HANDLE, LPFILETIME creation_time, LPFILETIME exit_time, LPFILETIME kernel_time,
                            LPFILETIME user_time)
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return FALSE;
    *creation_time = FILETIME{};
    *exit_time = FILETIME{};
    *kernel_time = FileTimeOf(usage.ru_stime);
    *user_time = FileTimeOf(usage.ru_utime);
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer)
{
    // getcwd says only that a buffer is too small, so the size is found by growing one
    std::vector<char> path(PATH_MAX);
    while (getcwd(path.data(), path.size()) == NULL) {
        if (errno != ERANGE)
            return 0;
        path.resize(path.size() * 2);
    }
    size_t length = strlen(path.data());
    if (buffer == NULL || length + 1 > buffer_length)
        return (DWORD)(length + 1);
    memcpy(buffer, path.data(), length + 1);
    return (DWORD)length;
}
