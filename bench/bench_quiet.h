// The programs' own lines kept out of a benchmark's figures: standard output goes
// to /dev/null while quiet, and back to where it was after.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

inline void Quiet(bool quiet)
{
    static int results_fd = dup(1);
    static int quiet_fd = open("/dev/null", O_WRONLY);
    fflush(stdout);
    dup2(quiet ? quiet_fd : results_fd, 1);
}
