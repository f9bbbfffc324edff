// SPDX-License-Identifier: GPL-2.0-or-later
/* Times programs from the fork that starts them to their first complete frame,
 * on 80x25 pseudo-terminals of their own, in interleaved turns:
 *
 *     start_launcher DIRECTORY TEXT PAIRS PROGRAM...
 *
 * Each turn starts every program once, in DIRECTORY, with a pseudo-terminal as
 * its controlling terminal and standard streams. A program's frame is complete
 * at the last output before it has been quiet for a while once TEXT has shown.
 * Prints one line per program: the median in milliseconds, then each time. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "turn_times.h"

enum { maxPrograms = 4, maxPairs = 200, quietMilliseconds = 150, giveUpMilliseconds = 20000 };

/* Milliseconds to the complete frame, or a negative number on failure. */
static double startOnce(const char* directory, const char* text, const char* program) {
    struct winsize size = {25, 80, 0, 0};
    int master, slave;
    if (openpty(&master, &slave, NULL, NULL, &size) != 0)
        return -1;
    double started = now();
    pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (slave > 2)
            close(slave);
        if (chdir(directory) == 0)
            execl(program, program, (char*)NULL);
        _exit(127);
    }
    close(slave);
    static char seen[1 << 20];
    size_t length = 0;
    double last = -1;
    int shown = 0;
    for (;;) {
        struct pollfd ready = {master, POLLIN, 0};
        int wait = shown ? quietMilliseconds : giveUpMilliseconds;
        if (poll(&ready, 1, wait) <= 0)
            break;
        char bytes[65536];
        ssize_t count = read(master, bytes, sizeof bytes);
        if (count <= 0)
            break;
        last = now();
        if (length + (size_t)count < sizeof seen) {
            memcpy(seen + length, bytes, (size_t)count);
            length += (size_t)count;
        }
        shown = shown || memmem(seen, length, text, strlen(text)) != NULL;
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    close(master);
    return shown ? last - started : -1;
}

int main(int argc, char** argv) {
    if (argc < 5 || argc - 4 > maxPrograms) {
        fprintf(stderr, "usage: %s DIRECTORY TEXT PAIRS PROGRAM...\n", argv[0]);
        return 2;
    }
    int pairs = atoi(argv[3]);
    int programs = argc - 4;
    if (pairs < 1 || pairs > maxPairs)
        return 2;
    static double times[maxPrograms][maxPairs];
    for (int pair = 0; pair < pairs; ++pair) {
        for (int p = 0; p < programs; ++p) {
            times[p][pair] = startOnce(argv[1], argv[2], argv[4 + p]);
            if (times[p][pair] < 0) {
                fprintf(stderr, "%s never showed \"%s\"\n", argv[4 + p], argv[2]);
                return 1;
            }
        }
    }
    printTurnTimes(&times[0][0], programs, pairs, maxPairs);
    return 0;
}
