#include "app/run_supervision.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/frame_watchdog.h"
#include "gl/gl_entry_points.h"
#include "shaders/program_builder.h"
#include "shaders/shader_set.h"

// No build or pass of a set anyone can use comes near these: llvmpipe takes a
// tenth of a second a frame and about half a gigabyte for the shipped set, and
// the longest build seen, a chain of 100,000 statements, 30 s to 4.5 minutes on
// a busy machine
static const double DEFAULT_TIME_LIMIT_SECONDS = 600.0;
static const double DEFAULT_MEMORY_LIMIT_MIB = 4096.0;
static const std::chrono::milliseconds LOOK_AT_MEMORY_EVERY(100);

static const char* supervised_program = "";
static double memory_limit_mib = DEFAULT_MEMORY_LIMIT_MIB;

// What is running now, for the line: each label in a buffer of its own so that the
// watchdog's thread never reads one being rewritten
static const int LABEL_COUNT = 8;
static const int LABEL_BYTES = 256;
static char labels[LABEL_COUNT][LABEL_BYTES];
static int next_label = 0;
static std::atomic<const char*> doing_now("starting up");

// The frame a pass belongs to: the update pass starts each one
static int frame_number = 0;
// 0 while the update program is built, 1 for the draw program
static int building_program = 1;

// The driver's own entries behind the watched ones
static GLuint(APIENTRY* driver_create_program)();
static GLuint(APIENTRY* driver_create_shader)(GLenum);
static void(APIENTRY* driver_compile_shader)(GLuint);
static void(APIENTRY* driver_link_program)(GLuint);
static void(APIENTRY* driver_use_program)(GLuint);

// The next label's buffer
static char* NextLabel()
{
    char* label = labels[next_label];
    next_label = (next_label + 1) % LABEL_COUNT;
    return label;
}

// Whether the labels also time the work: not where the program has a watchdog of its own
static bool labels_timed = true;

static void Doing(const char* label)
{
    doing_now.store(label);
    if (labels_timed)
        WatchdogDoing(label);
}

static GLenum last_stage_type = 0;

static GLuint APIENTRY WatchedCreateProgram()
{
    building_program = 1 - building_program;
    return driver_create_program();
}

static GLuint APIENTRY WatchedCreateShader(GLenum stage_type)
{
    last_stage_type = stage_type;
    return driver_create_shader(stage_type);
}

// Which file the stage being compiled comes from: each is compiled right after it is made
static void APIENTRY WatchedCompileShader(GLuint shader)
{
    int file = FILE_RENDER_VERTEX;
    if (building_program == 0)
        file = FILE_UPDATE_VERTEX;
    else if (last_stage_type == GL_GEOMETRY_SHADER)
        file = FILE_RENDER_GEOMETRY;
    else if (last_stage_type == GL_FRAGMENT_SHADER)
        file = FILE_RENDER_FRAGMENT;
    char* label = NextLabel();
    snprintf(label, LABEL_BYTES, "compiling %s", SET_FILE_NAMES[file]);
    Doing(label);
    driver_compile_shader(shader);
}

static void APIENTRY WatchedLinkProgram(GLuint program)
{
    char* label = NextLabel();
    snprintf(label, LABEL_BYTES, "linking %s", SET_PROGRAMS[building_program].label);
    Doing(label);
    driver_link_program(program);
}

static void APIENTRY WatchedUseProgram(GLuint program)
{
    if (program != 0 && (program == ctrl_prog || program == render_prog)) {
        bool update = program == ctrl_prog;
        frame_number += update;
        char* label = NextLabel();
        snprintf(label, LABEL_BYTES, "running frame %d's %s pass, %s", frame_number, update ? "update" : "draw",
                 SET_PROGRAMS[update ? 0 : 1].label);
        Doing(label);
    }
    driver_use_program(program);
}

// Built in a buffer and written at once: the thread that failed may hold stdio's locks
static void SayAndEnd(const char* what, const char* doing)
{
    char line[LABEL_BYTES * 2];
    int length = snprintf(line, sizeof(line), "%s: %s while %s\n", supervised_program, what, doing);
    fflush(stdout);
    fwrite(line, 1, (size_t)length, stderr);
    fflush(stderr);
    // NOTE: at once, without the libraries' exit handlers: the stuck thread goes on
    // taking memory meanwhile, and under Wine a normal exit waits on the driver
    TerminateProcess(GetCurrentProcess(), 1);
}

static void OnTimeLimit(const char* doing, double seconds)
{
    char what[64];
    snprintf(what, sizeof(what), "the driver had not returned after %.0f s", seconds);
    SayAndEnd(what, doing);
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
    SayAndEnd(CrashName(exception->ExceptionRecord->ExceptionCode), doing_now.load());
    return EXCEPTION_EXECUTE_HANDLER;
}

static void OnAbort(int)
{
    SayAndEnd("the driver aborted", doing_now.load());
}

static void WatchMemory()
{
    for (;;) {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) &&
            counters.WorkingSetSize / (1024.0 * 1024.0) > memory_limit_mib) {
            char what[64];
            snprintf(what, sizeof(what), "the driver took more than %.0f MiB", memory_limit_mib);
            SayAndEnd(what, doing_now.load());
        }
        std::this_thread::sleep_for(LOOK_AT_MEMORY_EVERY);
    }
}

static double LimitFromEnvironment(const char* name, double default_value)
{
    const char* text = getenv(name);
    if (text == NULL)
        return default_value;
    char* end = NULL;
    double value = strtod(text, &end);
    return end != text && *end == 0 && value > 0 ? value : default_value;
}

void SuperviseRun(const char* program_name, bool watch_time)
{
    supervised_program = program_name;
    frame_number = 0;
    building_program = 1;
    static bool watching = false;
    if (!watching) {
        watching = true;
        memory_limit_mib = LimitFromEnvironment("ZUNA_MEMORY_LIMIT", DEFAULT_MEMORY_LIMIT_MIB);
        SetUnhandledExceptionFilter(OnCrash);
        signal(SIGABRT, OnAbort);
        // Before the watchdog's thread object is destroyed at exit, which it must not outlive
        atexit(StopWatchdog);
        // It ends with the process
        std::thread(WatchMemory).detach();
    }
    labels_timed = watch_time;
    if (watch_time)
        StartWatchdog(LimitFromEnvironment("ZUNA_TIME_LIMIT", DEFAULT_TIME_LIMIT_SECONDS), OnTimeLimit);

    // Each call goes on to the driver's own entry; only the label changes
    if (glCompileShader == WatchedCompileShader)
        return;
    driver_create_program = glCreateProgram;
    driver_create_shader = glCreateShader;
    driver_compile_shader = glCompileShader;
    driver_link_program = glLinkProgram;
    driver_use_program = glUseProgram;
    glCreateProgram = WatchedCreateProgram;
    glCreateShader = WatchedCreateShader;
    glCompileShader = WatchedCompileShader;
    glLinkProgram = WatchedLinkProgram;
    glUseProgram = WatchedUseProgram;
}
