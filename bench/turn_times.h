// SPDX-License-Identifier: GPL-2.0-or-later
/* The clock of the launchers, and how they print the times of their turns:
 * one line per program, the median in milliseconds, then each time. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
    struct timespec moment;
    clock_gettime(CLOCK_MONOTONIC, &moment);
    return (double)moment.tv_sec * 1e3 + (double)moment.tv_nsec / 1e6;
}

static int byValue(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Program p's time of turn t is times[p * stride + t]. */
static void printTurnTimes(const double* times, int programs, int turns, int stride) {
    double* sorted = malloc(sizeof(double) * (size_t)turns);
    for (int p = 0; p < programs && sorted != NULL; ++p) {
        const double* mine = times + (size_t)p * (size_t)stride;
        memcpy(sorted, mine, sizeof(double) * (size_t)turns);
        qsort(sorted, (size_t)turns, sizeof(double), byValue);
        double median =
            turns % 2 ? sorted[turns / 2] : (sorted[turns / 2 - 1] + sorted[turns / 2]) / 2;
        printf("%.3f", median);
        for (int turn = 0; turn < turns; ++turn)
            printf(" %.3f", mine[turn]);
        printf("\n");
    }
    free(sorted);
}
