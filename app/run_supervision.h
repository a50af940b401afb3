// The companions' GL work watched from outside the driver: a crash, a piece of
// work (a stage's compile, a link, a frame's pass) past the time limit, or the
// process past the memory limit ends the run with status 1 and one line on
// standard error naming what was running, as the builder and the passes say it.
// Below the limits nothing changes.
#pragma once

// Once the GL entry points are loaded. program_name starts the line.
// ZUNA_TIME_LIMIT (seconds) and ZUNA_MEMORY_LIMIT (MiB) in the environment set the limits.
// A program with a time watchdog of its own (zuna-check's, which reports its
// findings so far) passes watch_time false.
void SuperviseRun(const char* program_name, bool watch_time = true);
