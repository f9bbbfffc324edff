#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What the shell scripts under tools/ echo to the user fits an 80-column
window: each quoted echo text, a variable counted as five columns.

    script_lines_test.py SOURCE_DIR
"""

import pathlib
import re
import sys

COLUMNS = 80
ECHO = re.compile(r'\becho (?:-e )?"((?:[^"\\]|\\.)*)"')
VARIABLE = re.compile(r'\$\{?[A-Za-z_][A-Za-z_0-9]*\}?|\$\([^)]*\)')


def main():
    root = pathlib.Path(sys.argv[1])
    wide = []
    for script in sorted(root.glob("tools/**/*.sh")):
        for number, line in enumerate(script.read_text().splitlines(), 1):
            for text in ECHO.findall(line):
                shown = VARIABLE.sub("12345", text)
                if len(shown) > COLUMNS:
                    wide.append(f"{script.relative_to(root)}:{number}: {len(shown)} columns")
    if wide:
        print("FAILED: " + "; ".join(wide))
        sys.exit(1)
    print("passed")


if __name__ == "__main__":
    main()
