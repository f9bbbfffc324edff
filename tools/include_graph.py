#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Prints which folders of the program include which, from the quoted #include
lines of app/, commands/, widgets/, display/, mouse/, gamedata/, platform/ and
base/.

    tools/include_graph.py           the graph, one folder a line
    tools/include_graph.py --check   also fails (status 1) on an include that
                                     runs against the layers

The layers: app -> widgets -> display, mouse -> platform; commands -> gamedata;
gamedata -> platform; each folder may include every folder below it, and all
of them base/. Of platform/ the core sees only the headers of the folder
itself: a backend's own headers (platform/terminal/, platform/scripted/ and so
on) are included only from within that backend, or from a backend that
BUILDS_ON names as building on it (platform/posix/ holds the Unix backends'
shared files).
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Each folder and the folders it may include besides itself.
ALLOWED = {
    "app": {"widgets", "display", "mouse", "gamedata", "platform", "base"},
    "commands": {"gamedata", "platform", "base"},
    "widgets": {"display", "mouse", "platform", "base"},
    "display": {"mouse", "platform", "base"},
    "mouse": {"platform", "base"},
    "gamedata": {"platform", "base"},
    "platform": {"base"},
    "base": set(),
}

# The backends that build on another's own files: the Unix backends on their
# shared file operations; the Windows console backend on the terminal
# backend's pieces that no terminal is needed for (the code page map, the key
# parser, the mouse queue).
BUILDS_ON = {
    ("platform", "terminal"): {("platform", "posix")},
    ("platform", "scripted"): {("platform", "posix")},
    ("platform", "windows"): {("platform", "terminal")},
}

# The terminal program's command line (the Windows program's too) is an object
# of the program, not of its backend (see CMakeLists.txt): it hands a command
# for scripts to commands/.
PROGRAM_OBJECTS = {pathlib.PurePosixPath("platform/terminal/command_line.cpp"): {"commands"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp", ".S"}


def folder_of(relative):
    return relative.parts[0]


def private_header_of_another(source, target):
    """Whether target is a backend's own header and source lies outside it."""
    if len(target.parts) < 3 or target.parts[0] != "platform":
        return False
    if source.parts[:2] == target.parts[:2]:
        return False
    return tuple(target.parts[:2]) not in BUILDS_ON.get(tuple(source.parts[:2]), set())


def includes():
    """Yields (file, included path) for each quoted include of a folder above."""
    for folder in ALLOWED:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target_path = pathlib.PurePosixPath(target)
                if len(target_path.parts) > 1 and target_path.parts[0] in ALLOWED:
                    yield path.relative_to(ROOT), target_path


def main():
    check = "--check" in sys.argv[1:]
    graph = {folder: set() for folder in ALLOWED}
    wrong = []
    for source, target_path in includes():
        folder = folder_of(source)
        if private_header_of_another(source, target_path):
            wrong.append(f"{source} includes {target_path}, a backend's own header")
        target = target_path.parts[0]
        if target == folder:
            continue
        graph[folder].add(target)
        if target not in ALLOWED[folder] | PROGRAM_OBJECTS.get(source, set()):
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
