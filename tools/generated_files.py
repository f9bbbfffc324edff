# SPDX-License-Identifier: GPL-2.0-or-later
"""The one way of every generator under tools/: run without arguments it
writes its files; with --check it writes nothing and fails, naming each file
that is not what it would write. A test runs each generator's --check, so
that a file edited by hand, or a generator changed without running it, fails.
"""

import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
USAGE = "[--check]"


def checking(arguments=None):
    """Whether the command line asks for the check; exits on anything else."""
    arguments = sys.argv[1:] if arguments is None else arguments
    if arguments not in ([], ["--check"]):
        sys.exit(f"usage: {sys.argv[0]} {USAGE}")
    return arguments == ["--check"]


def stale(outputs):
    """The files of outputs ({path: text or bytes}) that differ from them."""
    found = []
    for path, content in outputs.items():
        data = content.encode("utf-8") if isinstance(content, str) else content
        try:
            with open(path, "rb") as current:
                same = current.read() == data
        except FileNotFoundError:
            same = False
        if not same:
            found.append(os.path.relpath(path, ROOT))
    return found


def write(outputs):
    for path, content in outputs.items():
        data = content.encode("utf-8") if isinstance(content, str) else content
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)


def write_or_check(outputs, check, faults=()):
    """Writes outputs, or with check exits failing on the stale ones and on
    the generator's own faults found besides."""
    if not check:
        write(outputs)
        return
    found = list(faults)
    differing = stale(outputs)
    if differing:
        found.append(f"not what {os.path.relpath(sys.argv[0], ROOT)} writes, "
                     f"regenerate: {', '.join(differing)}")
    if found:
        sys.exit("\n".join(found))
