#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Regenerates the pictures of every screen in docs/pictures/: the real screens
# play short scenarios on the scripted machine, on a scratch copy of the demo
# saves, and tools/render_screen.py draws each screen as the display shows it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build-pictures"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_pictures

scratch="$(mktemp -d "${TMPDIR:-/tmp}/dravedit-pictures.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/saves" "$scratch/dumps"
cp "$top"/demo/*.SAV "$scratch/saves/"
status=0
(cd "$scratch/saves" && SCRIPTED_DISPLAY_DUMP="$scratch/dumps/exit_screen.bin" \
    "$build/make_pictures" "$scratch/dumps") || status=$?
if [ "$status" -ne 1 ]; then
    echo "make_pictures ended with status $status, not the program's 1" >&2
    exit 1
fi

out="$top/docs/pictures"
mkdir -p "$out"
for screen in chooser editor picker quit_question; do
    "$top/tools/render_screen.py" "$scratch/dumps/$screen.bin" "$out/$screen.png"
done
# The exit screen is shown after the adapter's standard glyphs are back.
"$top/tools/render_screen.py" --standard-shade "$scratch/dumps/exit_screen.bin" \
    "$out/exit_screen.png"
echo "Pictures written to $out"
