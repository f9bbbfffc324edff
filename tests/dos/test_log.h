// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The DOS test programs report line by line into TESTLOG.TXT. DOSBox puts a
// file's bytes on the host only when it is closed, so every line is written by
// opening, appending and closing.
void logLine(const char* text);
// Logs "PASS name" or "FAIL name" and counts it.
bool check(bool passed, const char* name);
// Logs "DONE passed failed" and gives the number of failures.
int finishChecks(const char* program);
