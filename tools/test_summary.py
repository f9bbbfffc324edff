#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Counts the tests of ctest's JUnit reports (ctest --output-junit): each test
that ctest ran and passed, failed, or did not run because it was skipped or
disabled, with the reason that a skipped test printed. Prints the failed and
the skipped tests, then the closing line "total: N passed, N failed, N
skipped". Exits 1 when a test failed or a report is missing, and with --ci
also when a test was skipped, since there every test must run.

    tools/test_summary.py [--ci] SUITE=REPORT.xml...
"""

import sys
import xml.etree.ElementTree as ElementTree

# ctest's own words for a test that ran and chose to be skipped; a test that
# could not start at all is "notrun" too, and ctest counts that one as failed.
SKIP_MESSAGES = ("SKIP_RETURN_CODE", "SKIP_REGULAR_EXPRESSION")


def reason(case):
    """The line in which a skipped test said why, else its last line."""
    lines = [line.strip() for line in (case.findtext("system-out") or "").splitlines()]
    lines = [line for line in lines if line]
    for line in lines:
        if line.lower().startswith("skipped"):
            return line
    return lines[-1] if lines else "no reason given"


def outcome(case):
    status = case.get("status")
    if status == "run":
        return "passed"
    if status == "disabled":
        return "skipped"
    skipped = case.find("skipped")
    if status == "notrun" and skipped is not None and \
            skipped.get("message", "").startswith(SKIP_MESSAGES):
        return "skipped"
    return "failed"


def main():
    arguments = sys.argv[1:]
    ci = arguments[:1] == ["--ci"]
    if ci:
        arguments = arguments[1:]
    if not arguments or any("=" not in argument for argument in arguments):
        sys.exit(__doc__)
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    reports_missing = False
    for argument in arguments:
        suite, path = argument.split("=", 1)
        try:
            root = ElementTree.parse(path).getroot()
        except (OSError, ElementTree.ParseError) as error:
            print(f"failed: {suite}: no test report ({error})")
            reports_missing = True
            continue
        for case in root.iter("testcase"):
            kind = outcome(case)
            counts[kind] += 1
            if kind == "failed":
                print(f"failed: {suite} {case.get('name')}")
            elif kind == "skipped":
                print(f"skipped: {suite} {case.get('name')}: {reason(case)}")
    if ci and counts["skipped"]:
        print("CI=true: every test must run, and a skipped test fails the run")
    print(f"total: {counts['passed']} passed, {counts['failed']} failed,"
          f" {counts['skipped']} skipped")
    sys.exit(1 if counts["failed"] or reports_missing or (ci and counts["skipped"]) else 0)


if __name__ == "__main__":
    main()
