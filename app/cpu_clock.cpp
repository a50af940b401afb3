/*
 * Adds up the kernel and user times Windows keeps for the process.
 */
#include "app/cpu_clock.h"

#include "platform/os.h"

static unsigned long long UnitsOf(const FILETIME& time)
{
    // The cast comes first, since shifting a 32-bit value by 32 is undefined.
    return ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

double ProcessCpuMs()
{
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return -1;
    // 100 ns units
    return (UnitsOf(kernel) + UnitsOf(user)) / 1e4;
}
