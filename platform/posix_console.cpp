// SetConsoleCtrlHandler over POSIX signals: the signal handler only writes the
// signal's number to a pipe, and a thread of the layer's own calls the console
// handler, where it may print and lock as a Windows handler may.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/os.h"

static std::atomic<PHANDLER_ROUTINE> console_handler(nullptr);
static int signal_pipe[2] = {-1, -1};

static void OnSignal(int number)
{
    unsigned char byte = (unsigned char)number;
    ssize_t written = write(signal_pipe[1], &byte, 1);
    (void)written;
}

static void CallConsoleHandler()
{
    for (;;) {
        unsigned char number = 0;
        ssize_t got = read(signal_pipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        PHANDLER_ROUTINE handler = console_handler.load();
        if (handler != nullptr && handler(number == SIGINT ? CTRL_C_EVENT : CTRL_CLOSE_EVENT))
            continue;
        signal(number, SIG_DFL);
        raise(number);
    }
}

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add)
{
    if (!add) {
        console_handler.store(nullptr);
        return TRUE;
    }
    if (signal_pipe[0] < 0) {
        if (pipe(signal_pipe) != 0)
            return FALSE;
        std::thread(CallConsoleHandler).detach();
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, NULL);
        sigaction(SIGTERM, &action, NULL);
    }
    console_handler.store(handler);
    return TRUE;
}
