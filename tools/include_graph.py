#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Prints which folders of the program include which, from the quoted #include
lines of app/, widgets/, display/, mouse/, gamedata/, platform/ and base/.

    tools/include_graph.py           the graph, one folder a line
    tools/include_graph.py --check   also fails (status 1) on an include that
                                     runs against the layers

The layers: app -> widgets -> display, mouse -> platform; gamedata -> platform;
each folder may include every folder below it, and all of them base/.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Each folder and the folders it may include besides itself.
ALLOWED = {
    "app": {"widgets", "display", "mouse", "gamedata", "platform", "base"},
    "widgets": {"display", "mouse", "platform", "base"},
    "display": {"mouse", "platform", "base"},
    "mouse": {"platform", "base"},
    "gamedata": {"platform", "base"},
    "platform": {"base"},
    "base": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp", ".S"}


def folder_of(relative):
    return relative.parts[0]


def includes():
    """Yields (file, included folder) for each quoted include of a folder above."""
    for folder in ALLOWED:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target_path = pathlib.PurePosixPath(target)
                if len(target_path.parts) > 1 and target_path.parts[0] in ALLOWED:
                    yield path.relative_to(ROOT), target_path.parts[0]


def main():
    check = "--check" in sys.argv[1:]
    graph = {folder: set() for folder in ALLOWED}
    wrong = []
    for source, target in includes():
        folder = folder_of(source)
        if target == folder:
            continue
        graph[folder].add(target)
        if target not in ALLOWED[folder]:
            wrong.append(f"{source} includes {target}/")
    for folder in ALLOWED:
        print(f"{folder} -> {', '.join(sorted(graph[folder])) or '(nothing)'}")
    if check and wrong:
        print("\nincludes against the layers:", file=sys.stderr)
        for line in wrong:
            print(f"  {line}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
