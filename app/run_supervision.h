// The companions' GL work watched from outside the driver: a crash, a piece of
// work (a stage's compile, a link, a frame's pass) past the time limit, or the
// process past the memory limit ends the run with status 1 and one line on
// standard error naming what was running, as the builder and the passes say it.
// Below the limits nothing changes.
#pragma once

#include <stddef.h>

#include "gl/gl_work.h"

// ZUNA_TIME_LIMIT (seconds) and ZUNA_MEMORY_LIMIT (MiB) from the environment, taken
// before any window: false, after one line on standard error, for a value that is
// no limit, and the program exits with BAD_ARGUMENTS_STATUS
bool TakeSupervisionLimits(const char* program_name);
// The time limit ZUNA_TIME_LIMIT gave, or 0 without one
double GivenTimeLimit();
// The memory limit in MiB: ZUNA_MEMORY_LIMIT's, else the default
double MemoryLimitMib();
// What the process holds now in MiB, as the limit measures it (its resident set); -1 when unknown
double ProcessMemoryMib();

// What a program does at such an end, after the line: given the line's words
// after the program's name ("the driver crashed (access violation) while running
// frame 2's update pass, ctrl_prog (tfvs.fx)"), on the thread that failed. It
// ends the process; if it returns, the supervision ends it.
typedef void (*SupervisionEnd)(const char* said);

// Once the GL entry points are loaded. program_name starts the line.
// A program with a time watchdog of its own (zuna-check's, which reports its
// findings so far) passes watch_time false, and one that says more at an end
// its on_end.
void SuperviseRun(const char* program_name, bool watch_time = true, SupervisionEnd on_end = nullptr);

// What the GL is doing, as the supervision's lines name it ("compiling renderfs.fx")
void DescribeGlWork(const GlWork& work, char* label, size_t bytes);
void DescribeGlWorkNow(char* label, size_t bytes);
