#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""`cmake --install` into a temporary prefix puts the program, its manual page
and its documents where they belong, and the manual page renders with the
version and the date of the release that CHANGELOG.md names first, below its
Unreleased section; the page's DIAGNOSTICS tell the messages before any screen,
and the README says that the folders it names are not installed.

    install_test.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from driver import check, run  # noqa: E402

FILES = ["bin/dravedit", "share/man/man1/dravedit.1", "share/doc/dravedit/README.md",
         "share/doc/dravedit/LICENSE", "share/doc/dravedit/docs/pictures/chooser.png",
         "share/doc/dravedit/CHANGELOG.md"]
MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "SCREENS", "KEYS", "FILES", "EXIT STATUS",
                   "ENVIRONMENT", "DIAGNOSTICS"]
# What the manual page's DIAGNOSTICS must tell: the messages that come before
# any screen, and where a message that ended the program stands afterwards.
DIAGNOSTICS = ["This program requires a system with a VGA compatible monitor.",
               "This program requires a mouse to be installed in the system.",
               "Insufficient memory to operate.", "Insufficient memory.",
               "No saved games present in current directory.", "below the sign-off screen"]


def test_install(build):
    prefix = tempfile.mkdtemp(prefix="dravedit-install-")
    try:
        result = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                                capture_output=True, text=True)
        check(result.returncode == 0, f"cmake --install: {result.stdout}{result.stderr}")
        absent = [name for name in FILES if not os.path.isfile(os.path.join(prefix, name))]
        check(not absent, f"not installed: {absent}")
        check(os.access(os.path.join(prefix, "bin/dravedit"), os.X_OK),
              "bin/dravedit is not executable")
        version = subprocess.run([os.path.join(prefix, "bin/dravedit"), "--version"],
                                 capture_output=True, text=True)
        check(version.returncode == 0 and version.stdout.startswith("dravedit "),
              f"the installed program's --version: {version.stdout!r}")
        check("GPL-2.0-or-later" in open(os.path.join(prefix, FILES[3])).read(),
              "LICENSE does not name GPL-2.0-or-later")
        page = subprocess.run(["man", "-l", os.path.join(prefix, FILES[1])], capture_output=True,
                              text=True, env={**os.environ, "MANWIDTH": "80", "MANPAGER": "cat",
                                              "PAGER": "cat"})
        check(page.returncode == 0 and not page.stderr.strip(),
              f"man -l: status {page.returncode}: {page.stderr}")
        lines = page.stdout.splitlines()
        absent = [section for section in MANUAL_SECTIONS if section not in lines]
        check(not absent, f"the manual page lacks the sections {absent}")
        diagnostics = " ".join(" ".join(lines[lines.index("DIAGNOSTICS"):]).split())
        untold = [text for text in DIAGNOSTICS if text not in diagnostics.replace("\u2010 ", "")]
        check(not untold, f"the manual page's DIAGNOSTICS do not tell {untold}")
        check(version.stdout.split()[1] in page.stdout,
              "the manual page does not show the program's version")
        release = re.search(r"^## ([0-9.]+) - ([0-9-]+)$",
                            open(os.path.join(prefix, FILES[5])).read(), re.MULTILINE)
        readme = open(os.path.join(prefix, FILES[2])).read()
        first = min(readme.find(folder) for folder in ("`tools/", "`demo/"))
        check("not installed" in readme[:readme.find("\n\n", first)],
              "the installed README names tools/ and demo/ before it says they are not installed")
        changes = open(os.path.join(prefix, FILES[5])).read()
        check(re.search(r"^## .*", changes, re.MULTILINE).group(0) == "## Unreleased" and
              len(re.findall(r"^## Unreleased$", changes, re.MULTILINE)) == 1,
              "CHANGELOG.md has not one \"## Unreleased\" above its releases")
        check(release and release.group(1) == version.stdout.split()[1],
              "CHANGELOG.md's first release is not the program's version")
        check(release.group(2) in lines[-1],
              f"the manual page's last line {lines[-1]!r} lacks the release date"
              f" {release.group(2)}")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run(test_install, sys.argv[1])


if __name__ == "__main__":
    main()
