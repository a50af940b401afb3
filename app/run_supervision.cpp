#include "app/run_supervision.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/command_line.h"
#include "app/watch_clock.h"
#include "gl/gl_entry_points.h"
#include "gl/gl_work.h"
#include "shaders/shader_set.h"

// No build or pass of a set anyone can use comes near these: llvmpipe takes a
// tenth of a second a frame and about half a gigabyte for the shipped set, and
// the longest build seen, a chain of 100,000 statements, 30 s to 4.5 minutes on
// a busy machine
static const double DEFAULT_TIME_LIMIT_SECONDS = 600.0;
static const double DEFAULT_MEMORY_LIMIT_MIB = 4096.0;
static const std::chrono::milliseconds LOOK_EVERY(100);
static const int LABEL_BYTES = 256;

static const char* supervised_program = "";
static double memory_limit_mib = DEFAULT_MEMORY_LIMIT_MIB;
static double time_limit_seconds = DEFAULT_TIME_LIMIT_SECONDS;
static double given_time_limit = 0;
static std::atomic<bool> watch_time(false);
static std::atomic<SupervisionEnd> end_handler(nullptr);

// What was running, from what the code that asks the GL says it asks, into label
void DescribeGlWork(const GlWork& work, char* label, size_t bytes)
{
    bool own = work.item == GL_WORK_OWN;
    switch (work.kind) {
    case GL_WORK_NONE:
        snprintf(label, bytes, "starting up");
        return;
    case GL_WORK_BUILD:
        snprintf(label, bytes, "building the set's programs");
        return;
    case GL_WORK_COMPILE:
        if (own || work.item < 0 || work.item >= SET_FILE_COUNT)
            snprintf(label, bytes, "compiling a shader of %s's own", supervised_program);
        else
            snprintf(label, bytes, "compiling %s", SET_FILE_NAMES[work.item]);
        return;
    case GL_WORK_LINK:
        if (own || work.item < 0 || work.item >= SET_PROGRAM_COUNT)
            snprintf(label, bytes, "linking a program of %s's own", supervised_program);
        else
            snprintf(label, bytes, "linking %s", SET_PROGRAMS[work.item].label);
        return;
    case GL_WORK_FIRST_RUN:
        if (work.item < 0 || work.item >= SET_PROGRAM_COUNT)
            break;
        snprintf(label, bytes, "running %s on one particle, where the driver finishes compiling it",
                 SET_PROGRAMS[work.item].label);
        return;
    case GL_WORK_UPDATE_PASS:
    case GL_WORK_DRAW_PASS: {
        bool update = work.kind == GL_WORK_UPDATE_PASS;
        const char* pass = update ? "update" : "draw";
        if (work.frame == GL_WORK_OWN)
            snprintf(label, bytes, "running the %s pass of %s's own programs", pass, supervised_program);
        else
            snprintf(label, bytes, "running frame %d's %s pass, %s", work.frame, pass,
                     SET_PROGRAMS[update ? PROGRAM_UPDATE : PROGRAM_RENDER].label);
        return;
    }
    }
    snprintf(label, bytes, "starting up");
}

void DescribeGlWorkNow(char* label, size_t bytes)
{
    DescribeGlWork(GlWorkNow(), label, bytes);
}

// Built in a buffer and written at once: the thread that failed may hold stdio's locks
static void SayAndEnd(const char* what, const GlWork& work)
{
    char doing[LABEL_BYTES];
    DescribeGlWork(work, doing, sizeof(doing));
    char line[LABEL_BYTES * 2];
    int start = snprintf(line, sizeof(line), "%s: ", supervised_program);
    int length = start + snprintf(line + start, sizeof(line) - start, "%s while %s\n", what, doing);
    if (length >= (int)sizeof(line))
        length = (int)sizeof(line) - 1;
    fflush(stdout);
    fwrite(line, 1, (size_t)length, stderr);
    fflush(stderr);
    SupervisionEnd on_end = end_handler.load();
    if (on_end != nullptr) {
        line[length - 1] = '\0';
        on_end(line + start);
    }
    // NOTE: at once, without the libraries' exit handlers: the stuck thread goes on
    // taking memory meanwhile, and under Wine a normal exit waits on the driver
    TerminateProcess(GetCurrentProcess(), 1);
}

static const char* CrashName(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "the driver crashed (access violation)";
    case EXCEPTION_STACK_OVERFLOW:
        return "the driver crashed (stack overflow)";
    case EXCEPTION_IN_PAGE_ERROR:
        return "the driver crashed (bus error)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "the driver crashed (illegal instruction)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "the driver crashed (division by zero)";
    }
    return "the driver crashed";
}

static LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception)
{
    SayAndEnd(CrashName(exception->ExceptionRecord->ExceptionCode), GlWorkNow());
    return EXCEPTION_EXECUTE_HANDLER;
}

static void OnAbort(int)
{
    SayAndEnd("the driver aborted", GlWorkNow());
}

// The memory, and with the time watched, how long the piece of work has run
static void Watch()
{
    WatchClock clock;
    const long long asked_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(LOOK_EVERY).count();
    for (;;) {
        if (ProcessMemoryMib() > memory_limit_mib) {
            char what[64];
            snprintf(what, sizeof(what), "the driver took more than %.0f MiB", memory_limit_mib);
            SayAndEnd(what, GlWorkNow());
        }
        GlWork work = GlWorkNow();
        double seconds = WorkSeconds(&clock, work.number, work.started_ns, GlClockNs(), asked_ns);
        if (watch_time.load() && work.kind != GL_WORK_NONE && seconds >= time_limit_seconds) {
            char what[64];
            snprintf(what, sizeof(what), "the driver had not returned after %s s",
                     FigureLike(seconds, time_limit_seconds).c_str());
            SayAndEnd(what, work);
        }
        std::this_thread::sleep_for(LOOK_EVERY);
    }
}

bool TakeSupervisionLimits(const char* program_name)
{
    memory_limit_mib = DEFAULT_MEMORY_LIMIT_MIB;
    given_time_limit = 0;
    time_limit_seconds = DEFAULT_TIME_LIMIT_SECONDS;
    if (!TakeEnvironmentLimit(program_name, "ZUNA_MEMORY_LIMIT", "MiB", &memory_limit_mib) ||
        !TakeEnvironmentLimit(program_name, "ZUNA_TIME_LIMIT", "seconds", &given_time_limit))
        return false;
    if (given_time_limit > 0)
        time_limit_seconds = given_time_limit;
    return true;
}

double GivenTimeLimit()
{
    return given_time_limit;
}

double MemoryLimitMib()
{
    return memory_limit_mib;
}

double ProcessMemoryMib()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return counters.WorkingSetSize / (1024.0 * 1024.0);
}

void SuperviseRun(const char* program_name, bool watch_time_too, SupervisionEnd on_end)
{
    supervised_program = program_name;
    end_handler.store(on_end);
    static bool watching = false;
    if (!watching) {
        watching = true;
        SetUnhandledExceptionFilter(OnCrash);
        signal(SIGABRT, OnAbort);
        // It ends with the process
        std::thread(Watch).detach();
    }
    watch_time.store(watch_time_too);
}
