// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_log.h"

#include <cstdio>

namespace {
int passes = 0;
int failures = 0;
} // namespace

void logLine(const char* text) {
    // Binary mode keeps the C library from adding a second carriage return to the CR LF written
    // below.
    FILE* log = fopen("TESTLOG.TXT", "ab");
    if (log == nullptr)
        return;
    fputs(text, log);
    fputs("\r\n", log);
    fclose(log);
}

bool check(bool passed, const char* name) {
    char line[160];
    snprintf(line, sizeof line, "%s %s", passed ? "PASS" : "FAIL", name);
    logLine(line);
    ++(passed ? passes : failures);
    return passed;
}

int finishChecks(const char* program) {
    char line[80];
    snprintf(line, sizeof line, "DONE %s %d %d", program, passes, failures);
    logLine(line);
    // The tests' main functions return this count, so without failures the exit status is 0.
    return failures;
}
