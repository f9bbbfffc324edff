#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs RUN.BAT of DIR in a DOSBox window on an Xvfb server of its own and acts
# on the window as the lines of ACTIONS say:
#   wait PROGRAM   until DOSBox names PROGRAM in its window title, then a second more
#   click ROW COLUMN   a left click on the middle of that text cell
#   key NAME       one key, as xdotool names it (a, Right, Return)
#   host COMMAND   a shell command run in DIR on the host meanwhile, as another
#                  program would change the files
# Ends when DOSBox has ended after the last action.
#
#   tests/dos/under_x.sh DOSBOX_CONF DIR ACTIONS
set -euo pipefail
conf=$1
dir=$2
actions=$3

display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
dosbox=
# An X server still starting up may miss the first signal.
cleanup() {
    [ -n "$dosbox" ] && kill -9 "$dosbox" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    for _ in $(seq 20); do
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=":$display"
# The socket appears some time before the server takes connections.
for _ in $(seq 200); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done

SDL_AUDIODRIVER=dummy timeout -s KILL 120 dosbox -conf "$conf" -c "mount c \"$dir\"" -c "c:" \
    -c "call RUN.BAT" -c exit >"$dir/../dosbox-x.log" 2>&1 &
dosbox=$!

window=
wait_for() {
    local program=$1
    for _ in $(seq 600); do
        window=$(xdotool search --name "Program: *$program" 2>/dev/null | head -n 1) &&
            [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "no DOSBox window runs $program"
        exit 1
    fi
    xdotool windowfocus "$window" 2>/dev/null || true
    sleep 1
}

# DOSBox's mouse spreads the 640x400 window over 720x200 pixels in text mode
# (tools/dos/dosbox.conf), so the middle of text cell (row, column), 8 by 8 of
# those pixels, is at these window pixels.
click() {
    local row=$1 column=$2
    local x=$((((8 * (column - 1) + 4) * 639 * 2 / 720 + 1) / 2))
    local y=$((((8 * (row - 1) + 4) * 399 * 2 / 200 + 1) / 2))
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
}

key() {
    xdotool key "$1"
    sleep 0.5
}

while read -r action first second; do
    case $action in
    wait) wait_for "$first" ;;
    click) click "$first" "$second" ;;
    key) key "$first" ;;
    host) (cd "$dir" && eval "$first $second") ;;
    '' | '#'*) ;;
    *)
        echo "unknown action: $action"
        exit 1
        ;;
    esac
done <"$actions"

for _ in $(seq 100); do
    kill -0 "$dosbox" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$dosbox" 2>/dev/null; then
    echo "DOSBox did not end after the last action"
    exit 1
fi
dosbox=
