// SPDX-License-Identifier: GPL-2.0-or-later
/* Times programs from the fork that starts them to their exit, in interleaved
 * turns, their standard output going to /dev/null:
 *
 *     run_timer DIRECTORY TURNS PROGRAM [ARGUMENT...] [-- PROGRAM [ARGUMENT...]]...
 *
 * Each turn runs every program once, in DIRECTORY. Prints one line per
 * program: the median in milliseconds, then each time; fails where a program
 * ends with a status other than 0. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "turn_times.h"

enum { maxPrograms = 4, maxTurns = 400 };

/* Milliseconds to the exit, or a negative number on failure. */
static double runOnce(const char* directory, char** command) {
    double started = now();
    pid_t child = fork();
    if (child == 0) {
        int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, 0);
        dup2(nowhere, 1);
        if (chdir(directory) == 0)
            execv(command[0], command);
        _exit(127);
    }
    int status;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    double ended = now();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ended - started : -1;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s DIRECTORY TURNS PROGRAM [ARGUMENT...] [-- PROGRAM...]\n",
                argv[0]);
        return 2;
    }
    int turns = atoi(argv[2]);
    if (turns < 1 || turns > maxTurns)
        return 2;
    char** commands[maxPrograms];
    int programs = 0;
    commands[programs++] = argv + 3;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--") != 0)
            continue;
        argv[i] = NULL;
        if (programs == maxPrograms || i + 1 == argc)
            return 2;
        commands[programs++] = argv + i + 1;
    }
    static double times[maxPrograms][maxTurns];
    for (int turn = 0; turn < turns; ++turn) {
        for (int p = 0; p < programs; ++p) {
            times[p][turn] = runOnce(argv[1], commands[p]);
            if (times[p][turn] < 0) {
                fprintf(stderr, "%s failed\n", commands[p][0]);
                return 1;
            }
        }
    }
    printTurnTimes(&times[0][0], programs, turns, maxTurns);
    return 0;
}
