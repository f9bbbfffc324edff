#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Functions a reader can hold in mind: clang-tidy's cognitive complexity
(readability-function-cognitive-complexity) at most 25, and at most 80 lines
(readability-function-size), for every function of the C++ files in the
folders given, those of their headers included. Generated tables are left out.

    tools/function_size.py FOLDER...            lists the functions over either
    tools/function_size.py --check FOLDER...    fails on a function over either
                                                that OVER_TODAY does not name,
                                                and on one that it names but
                                                which is no longer over

Exits 77 (skipped) without clang-tidy, and fails instead when CI=true.
"""

import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MOST_COMPLEXITY = 25
MOST_LINES = 80
SKIPPED = 77
# Tables that a generator writes: data, not functions to read.
GENERATED = ("platform/terminal/cp437_unicode_table.cpp", "gamedata/item_table.cpp",
             "display/glyph_set.cpp", "display/exit_screen.cpp", "app/key_help_text.cpp")
# As the build compiles them; the version that the build defines is any.
COMPILE_FLAGS = ["-std=c++17", f"-I{ROOT}", '-DDRAV_VERSION="0"']
CHECKS = "-*,readability-function-cognitive-complexity,readability-function-size"
CONFIG = ("{CheckOptions: ["
          f"{{key: readability-function-cognitive-complexity.Threshold, value: {MOST_COMPLEXITY}}},"
          "{key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false},"
          f"{{key: readability-function-size.LineThreshold, value: {MOST_LINES}}}]}}")
# The functions over either bound that are still to be taken apart: each goes
# from the list as it is mended.
OVER_TODAY = {
}
FINDING = re.compile(r"^(?P<file>[^:]+):(?P<line>\d+):\d+: warning: function '(?P<function>[^']+)' "
                     r"(?P<what>has cognitive complexity of (?P<complexity>\d+)|exceeds "
                     r"recommended size/complexity thresholds)")
LINES = re.compile(r"note: (?P<lines>\d+) lines including whitespace and comments")


def sources(folders):
    found = []
    for folder in folders:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = os.path.join(folder, name)
            if name.endswith(".cpp") and path not in GENERATED:
                found.append(path)
    return found


def findings(source, folders):
    """{(file, function): what is over} of one source file and its headers."""
    headers = "|".join(re.escape(folder + "/") for folder in folders)
    result = subprocess.run(
        ["clang-tidy", f"--checks={CHECKS}", f"--config={CONFIG}", f"--header-filter=({headers})",
         "--quiet", os.path.join(ROOT, source), "--"] + COMPILE_FLAGS,
        capture_output=True, text=True)
    found = {}
    current = None
    for line in result.stdout.splitlines():
        finding = FINDING.match(line)
        if finding:
            where = os.path.relpath(finding["file"], ROOT)
            current = (where, finding["function"])
            if finding["complexity"]:
                found.setdefault(current, []).append(f"complexity {finding['complexity']}")
            continue
        lines = LINES.search(line)
        if lines and current and int(lines["lines"]) > MOST_LINES:
            found.setdefault(current, []).append(f"{lines['lines']} lines")
    if result.returncode != 0 and not found:
        sys.exit(f"clang-tidy failed on {source}:\n{result.stdout}{result.stderr}")
    return found


def main():
    arguments = sys.argv[1:]
    check = arguments[:1] == ["--check"]
    folders = [folder.rstrip("/") for folder in arguments[1 if check else 0:]]
    if not folders:
        sys.exit(__doc__)
    if shutil.which("clang-tidy") is None:
        print("clang-tidy is missing (apt-get install clang-tidy)", file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else SKIPPED)
    over = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for found in pool.map(lambda source: findings(source, folders), sources(folders)):
            for key, what in found.items():
                over[key] = sorted(set(over.get(key, []) + what))
    for (where, function), what in sorted(over.items()):
        known = " (known)" if (where, function) in OVER_TODAY else ""
        print(f"{where}: {function}: {', '.join(what)}{known}")
    if not check:
        return
    faults = [f"{where}: {function} is over: {', '.join(what)}"
              for (where, function), what in sorted(over.items())
              if (where, function) not in OVER_TODAY]
    known = [(where, function) for where, function in sorted(OVER_TODAY)
             if where.startswith(tuple(folder + "/" for folder in folders))]
    faults += [f"{where}: {function} is no longer over: take it from OVER_TODAY"
               for where, function in known if (where, function) not in over]
    if faults:
        sys.exit("\n".join(faults))
    print(f"no function over {MOST_LINES} lines or complexity {MOST_COMPLEXITY} but the "
          f"{len(known)} known")


if __name__ == "__main__":
    main()
