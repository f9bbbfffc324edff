#!/usr/bin/env bash
# Runs RUN.BAT (DRAVEDIT.EXE) in a DOSBox window on an Xvfb server of its own
# and clicks the typical run into it: game 2, "Edit game", slot 5, "Edit item",
# "Food", "cheese", "Save changes", "Save changes", "Quit editor", "Yes".
#
#   tests/dos/click_typical_run.sh DOSBOX_CONF DIR
set -euo pipefail
conf=$1
dir=$2

display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
dosbox=
cleanup() {
    [ -n "$dosbox" ] && kill -9 "$dosbox" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

SDL_AUDIODRIVER=dummy timeout -s KILL 120 dosbox -conf "$conf" -c "mount c \"$dir\"" -c "c:" \
    -c "call RUN.BAT" -c exit >"$dir/../dosbox-x.log" 2>&1 &
dosbox=$!

# DOSBox names the running program in its window title.
window=
for _ in $(seq 100); do
    window=$(xdotool search --name 'Program: *DRAVEDIT' 2>/dev/null | head -n 1) && [ -n "$window" ] &&
        break
    sleep 0.1
done
[ -n "$window" ] || {
    echo "no DOSBox window runs DRAVEDIT"
    exit 1
}
sleep 1

# In a 640x400 window DOSBox scales text mode as 720 pixels wide: the middle
# of text cell (row, column) is at these window pixels.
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

click 4 14  # line 2 of the chooser: DRAV_002.SAV
click 4 65  # Edit game
click 7 14  # slot 5
click 4 65  # Edit item
click 23 19 # Food
click 9 14  # cheese, line 6 of Food
click 4 65  # Save changes (the picker)
click 9 65  # Save changes (the editor)
click 9 65  # Quit editor
click 17 37 # Yes

for _ in $(seq 100); do
    kill -0 "$dosbox" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$dosbox" 2>/dev/null; then
    echo "DOSBox did not end after the quit"
    exit 1
fi
dosbox=
