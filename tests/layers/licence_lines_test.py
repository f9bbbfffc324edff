#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Every source, build, data and documentation file of the tree names its
licence in an SPDX line among its first two lines (a script's second, after
its #! line); saved games, pictures and fuzzing inputs are data without one.

    licence_lines_test.py SOURCE_DIR
"""

import os
import sys

TAG = "SPDX-License-Identifier: GPL-2.0-or-later"
NAMED = {"CMakeLists.txt", ".clang-format", "packages", "run"}
ENDINGS = (".cpp", ".h", ".S", ".asm", ".py", ".sh", ".cmake", ".ld", ".tsv", ".md", ".in",
           ".conf")
SKIPPED = {".git", "corpus", "regressions", "pictures", "demo", "__pycache__"}


def main():
    root = os.path.abspath(sys.argv[1])
    lacking = []
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if f not in SKIPPED and not f.startswith(("build", "scratch"))]
        for name in files:
            if name not in NAMED and not name.endswith(ENDINGS):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as file:
                head = [file.readline(), file.readline()]
            if not any(TAG in line for line in head):
                lacking.append(os.path.relpath(path, root))
    if lacking:
        print("FAILED: no SPDX line in " + ", ".join(sorted(lacking)))
        sys.exit(1)
    print("passed")


if __name__ == "__main__":
    main()
