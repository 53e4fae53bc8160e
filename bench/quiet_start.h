// The whole program started for a benchmark, with the console's echo to
// standard output kept off the benchmark's table.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "app/main_loop.h"

inline bool startProgramQuietly(const StartupOptions& options) {
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    const bool started = startProgram(options);
    std::fflush(stdout);
    if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
    if (savedStdout >= 0) close(savedStdout);
    if (devNull >= 0) close(devNull);
    return started;
}
