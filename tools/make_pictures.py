#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Makes the pictures of every screen in docs/pictures/: the real screens play
short scenarios on the scripted machine (tools/make_pictures.cpp), on a
scratch copy of the demo saves, and tools/render_screen.py draws each screen
as the display shows it.

    tools/make_pictures.py [--check] [--player PATH]

Without --player the player is built first, in build-pictures/. With --check
nothing is written, and the run fails where a picture differs.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import generated_files
import render_screen

ROOT = generated_files.ROOT
PICTURES = os.path.join(ROOT, "docs", "pictures")
SCREENS = ("chooser", "editor", "picker", "quit_question")
# The program's exit status, which the player keeps.
PROGRAM_STATUS = 1


def built_player():
    build = os.path.join(ROOT, "build-pictures")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 1), "--target",
                    "make_pictures"], check=True)
    return os.path.join(build, "make_pictures")


def pictures(player):
    """{path: PNG bytes} of every picture, as the player's screens show."""
    scratch = tempfile.mkdtemp(prefix="dravedit-pictures-")
    try:
        saves, dumps = os.path.join(scratch, "saves"), os.path.join(scratch, "dumps")
        shutil.copytree(os.path.join(ROOT, "demo"), saves)
        os.mkdir(dumps)
        environment = dict(os.environ,
                           SCRIPTED_DISPLAY_DUMP=os.path.join(dumps, "exit_screen.bin"))
        status = subprocess.run([player, dumps], cwd=saves, env=environment).returncode
        if status != PROGRAM_STATUS:
            sys.exit(f"the player ended with status {status}, not the program's {PROGRAM_STATUS}")

        def shown(screen, **how):
            with open(os.path.join(dumps, f"{screen}.bin"), "rb") as dump:
                return render_screen.picture(dump.read(), **how)

        made = {os.path.join(PICTURES, f"{screen}.png"): shown(screen) for screen in SCREENS}
        # The exit screen is shown after the adapter's standard glyphs are back.
        made[os.path.join(PICTURES, "exit_screen.png")] = shown("exit_screen",
                                                                 standard_shade=True)
        return made
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--player")
    arguments = parser.parse_args()
    player = os.path.abspath(arguments.player) if arguments.player else built_player()
    generated_files.write_or_check(pictures(player), arguments.check)
    if not arguments.check:
        print(f"Pictures written to {PICTURES}")


if __name__ == "__main__":
    main()
