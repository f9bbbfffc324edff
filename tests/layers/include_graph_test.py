#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""tools/include_graph.py --check on a copy of the sources with one include
planted in a file: it fails exactly on the includes against the layers and on
a backend's own header included from outside that backend.

    include_graph_test.py SOURCE_DIR
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

FOLDERS = ("app", "widgets", "display", "mouse", "gamedata", "platform", "base", "tools")

# (the file that gets the include, what it includes, whether the check fails)
CASES = [
    ("widgets/list_box.cpp", "platform/terminal/frame_writer.h", True),
    ("gamedata/saved_game_files.cpp", "platform/scripted/scripted.h", True),
    ("app/main.cpp", "platform/dos/dos_services.h", True),
    ("platform/scripted/scripted.cpp", "platform/terminal/frame_writer.h", True),
    ("gamedata/saved_game_files.cpp", "display/screen.h", True),
    ("mouse/mouse.cpp", "widgets/button.h", True),
    ("platform/terminal/terminal_platform.cpp", "platform/terminal/frame_writer.h", False),
    ("widgets/list_box.cpp", "platform/keyboard.h", False),
    ("gamedata/saved_game_files.cpp", "base/messages.h", False),
]


def main():
    source = pathlib.Path(sys.argv[1])
    failures = []
    for where, included, fails in CASES:
        with tempfile.TemporaryDirectory(prefix="include-graph-") as scratch:
            copy = pathlib.Path(scratch)
            for folder in FOLDERS:
                shutil.copytree(source / folder, copy / folder)
            planted = copy / where
            planted.write_text(f'#include "{included}"\n' + planted.read_text(encoding="utf-8"),
                               encoding="utf-8")
            run = subprocess.run([sys.executable, str(copy / "tools" / "include_graph.py"),
                                  "--check"], capture_output=True, text=True)
            failed = run.returncode != 0
            if failed != fails:
                failures.append(f"{where} including {included}: the check "
                                f"{'failed' if failed else 'passed'}\n{run.stderr}")
            elif fails and where not in run.stderr:
                failures.append(f"{where} including {included}: not named\n{run.stderr}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
