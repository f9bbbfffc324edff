# SPDX-License-Identifier: GPL-2.0-or-later
"""What every Python test driver of tests/ shares.

- check(condition, message): a Failure, which ends the test with its message;
- Tally: for the drivers that go on past a failed check (the DOS and PC
  tests), a PASS or FAIL line for each and the count at the end;
- missing(reason): a tool or file that the test needs is not there: skipped
  (exit 77) with the reason, failed instead where CI=true, where every test
  must run; require_programs for programs on PATH;
- run_named(tests, ...): the test or group that the command line names.

A driver finds it with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""

import os
import shutil
import sys

SKIPPED = 77


class Failure(Exception):
    """A check that failed: its message says what was wrong."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def missing(reason):
    if os.environ.get("CI") == "true":
        print(f"FAILED: {reason}")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(SKIPPED)


def require_programs(programs, what):
    """Ends the run, as missing does, where one of the programs (a name to
    its Debian package) is not on PATH."""
    lacking = [package for program, package in programs.items() if shutil.which(program) is None]
    if lacking:
        missing(f"not installed: {' '.join(lacking)}; install them to run the {what}")


class Tally:
    """Checks that go on past a failure, counted: "N passed, N failed" at the
    end, and a run with no check passed fails."""

    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("PASS " + name)
        else:
            self.failed += 1
            print("FAIL " + name + (": " + detail.rstrip().replace("\n", "\n    ")
                                    if detail else ""))
        sys.stdout.flush()
        return ok

    @staticmethod
    def note(text):
        print("NOTE " + text)
        sys.stdout.flush()

    def end(self):
        print(f"{self.passed} passed, {self.failed} failed")
        sys.exit(1 if self.failed or not self.passed else 0)


def run(test, *arguments):
    """Runs one test: "passed", or "FAILED:" and the failure."""
    try:
        test(*arguments)
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
    print("passed")


def run_named(tests, usage, arguments, prepare=None, finish=None):
    """Runs the test of tests that the first argument names, on the `arguments`
    paths that follow, made absolute: "passed", or "FAILED:" and the failure.
    prepare runs first (a check of what the tests need), finish after the test
    (a check of what it left)."""
    if len(sys.argv) != 2 + arguments or sys.argv[1] not in tests:
        sys.exit(usage)
    if prepare is not None:
        prepare()

    def named():
        tests[sys.argv[1]](*(os.path.abspath(path) for path in sys.argv[2:]))
        if finish is not None:
            finish()
    run(named)
