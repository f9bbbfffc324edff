#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS tests in DOSBox, headless: the C library and the machine services,
# the text screen on the real video BIOS, the saved-game file rules on a DOS
# file system, the faithfulness of the real display memory to the native
# scripted machine's (the typical run, browsing, 999 saved games), the start-up
# checks, the interrupts the program takes over and the commit on an older DOS;
# under Xvfb, the real DRAVEDIT.EXE clicked through the typical run with xdotool
# and DOSBox's own mouse driver, and the keyboard. Each group of checks is a
# CTest test of the DOS build (tests/dos/CMakeLists.txt); a group ends with
# "N passed, N failed" and a non-zero status on a failure.
#
#   tools/dos/run-dos-tests.sh BUILD_DIR GROUP    (BUILD_DIR: the DOS build)
#
# Where dosbox (or for the Xvfb groups xvfb and xdotool) is missing, a group
# says so and ends with status 77, which CTest counts as skipped; with CI=true
# it fails instead. The native side of the faithfulness tests comes from the
# CMake build in $DRAV_NATIVE_BUILD_DIR (default: build/ in the tree), built
# there if missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
group=$2
conf=$root/tools/dos/dosbox.conf
passed=0
failed=0
skipped=77

# missing WHAT PACKAGES: ends the group as skipped, or failed under CI.
missing() {
    if [ "${CI:-}" = true ]; then
        echo "$1 is missing (install $2): the DOS tests cannot run"
        echo "0 passed, 1 failed"
        exit 1
    fi
    echo "skipped: $1 is missing (apt-get install $2)"
    exit $skipped
}
command -v dosbox >/dev/null || missing dosbox dosbox

work=$(mktemp -d "${TMPDIR:-/tmp}/dravdos.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A copy that DOSBox can read when it runs as another user (see below).
cp "$conf" "$work/dosbox.conf"
conf=$work/dosbox.conf
# The plays under Xvfb place the pointer by the host pointer's place in the
# window, so they keep the mouse uncaptured; tests/dos/captured_mouse.py works
# the shipped settings as they are.
sed 's/^autolock=true$/autolock=false/' "$conf" >"$work/uncaptured.conf"

pass() {
    echo "PASS $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}
expect() { # expect NAME COMMAND...
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

# dos_run DIR SECONDS COMMAND...: DOSBox with DIR as drive C, the commands
# typed at its prompt, then exit. DOSBox ignores SIGTERM, hence KILL. A second
# configuration file in $machine_conf, when set, overrides settings of the first.
machine_conf=
dos_run() {
    local dir=$1 seconds=$2
    shift 2
    local -a confs=(-conf "$conf")
    [ -z "$machine_conf" ] || confs+=(-conf "$machine_conf")
    local -a commands=(-c "mount c \"$dir\"" -c "c:")
    local command
    for command in "$@"; do
        commands+=(-c "$command")
    done
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL "$seconds" \
        dosbox "${confs[@]}" "${commands[@]}" -c exit >"$dir/../dosbox.log" 2>&1
}

# The checks a DOS test program logged: each PASS and FAIL line counts, and
# the program must have reached its end.
take_log() { # take_log DIR PROGRAM
    local log=$1/TESTLOG.TXT line
    if [ ! -f "$log" ]; then
        fail "$2 wrote no log"
        return
    fi
    while IFS= read -r line; do
        line=${line%$'\r'}
        case $line in
        "PASS "*) pass "$2: ${line#PASS }" ;;
        "FAIL "*) fail "$2: ${line#FAIL }" ;;
        esac
    done <"$log"
    expect "$2 ran to its end" grep -q "^DONE $2 " "$log"
}

fresh_dir() { # fresh_dir NAME: an empty directory for drive C
    mkdir -p "$work/$1/C"
    echo "$work/$1/C"
}

# In a batch file with echo off the prompt is not printed between commands.
# ERRORLEVEL n means n or more, so the exact status is found by a ladder.
status_batch() { # status_batch DIR NAME COMMAND: NAME.BAT runs COMMAND and logs its status
    {
        printf '@echo off\r\n%s\r\n' "$3"
        local n
        for n in 9 8 7 6 5 4 3 2 1 0; do
            printf 'if errorlevel %d goto s%d\r\n' "$n" "$n"
        done
        for n in 9 8 7 6 5 4 3 2 1 0; do
            printf ':s%d\r\necho STATUS %d>>STATUS.TXT\r\ngoto end\r\n' "$n" "$n"
        done
        printf ':end\r\n'
    } >"$1/$2.BAT"
}

test_libc() {
    local dir
    dir=$(fresh_dir libc)
    mkdir "$dir/ADIR"
    cp "$build/LIBCTEST.EXE" "$dir/"
    status_batch "$dir" RUN "LIBCTEST.EXE > OUT.TXT"
    dos_run "$dir" 60 "call RUN.BAT"
    take_log "$dir" LIBCTEST
    expect "LIBCTEST: exit runs atexit functions, then destructors" \
        diff <(tail -n 2 "$dir/TESTLOG.TXT" | tr -d '\r') <(printf 'EXIT atexit\nEXIT destructor\n')
    expect "LIBCTEST: standard output through handle 1, line feeds as CR LF" \
        diff "$dir/OUT.TXT" <(printf 'line one\r\nline two\r\nnumber 5\r\n')
    expect "LIBCTEST: exit gives DOS the status" grep -q '^STATUS 3' "$dir/STATUS.TXT"
}

test_video_state() {
    local dir
    dir=$(fresh_dir video)
    cp "$build/VIDEOTST.EXE" "$dir/"
    dos_run "$dir" 60 VIDEOTST.EXE
    take_log "$dir" VIDEOTEST
}

# make_save FILE DESCRIPTION SLOT...: a saved game of 700 bytes, the
# description NUL-padded to 80 bytes, game state around the 20 slots at 617.
# Shell builtins only, since the 999 saved games are made this way too.
game_state=$(yes 'game state ' | tr -d '\n' | head -c 537)
more_state=$(yes 'more state ' | tr -d '\n' | head -c 43)
make_save() {
    local file=$1 description=$2 value low high padding=''
    shift 2
    local i
    for ((i = ${#description}; i < 80; i++)); do
        padding+='\0'
    done
    local slots=''
    for value in "$@"; do
        value=$((value & 0xFFFF))
        printf -v low '\\x%02x' $((value & 0xFF))
        printf -v high '\\x%02x' $((value >> 8))
        slots+=$low$high
    done
    printf "%s$padding%s$slots%s" "$description" "$game_state" "$more_state" >"$file"
}

# A read-only file stays writable for root, so as root DOSBox runs as nobody.
dos_run_unprivileged() { # like dos_run
    if [ "$(id -u)" -ne 0 ]; then
        dos_run "$@"
        return
    fi
    local dir=$1
    mkdir -p "$dir/../home"
    chmod 755 "$work"
    chown -R nobody "$dir/.."
    HOME=$dir/../home setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        bash -c "$(declare -f dos_run); conf='$conf'; dos_run \"\$@\"" dos_run "$@"
}

test_save_files() {
    local dir
    dir=$(fresh_dir savefiles)
    cp "$build/SAVETEST.EXE" "$dir/"
    make_save "$dir/DRAV_001.SAV" "First game" $(seq 1 20)
    make_save "$dir/DRAV_002.SAV" "Second game" 1 2 3 4 7 -1 $(seq 7 20)
    mkdir "$dir/DRAV_003.SAV"
    make_save "$dir/DRAV_004.SAV" "Read-only game" $(seq 1 20)
    chmod 444 "$dir/DRAV_004.SAV"
    { printf 'Short\0'; yes x | tr -d '\n' | head -c 34; } >"$dir/DRAV_005.SAV"
    make_save "$dir/DRAV_006.SAV" "Changed game" $(seq 1 20)
    cp "$dir/DRAV_006.SAV" "$work/savefiles/game6-before"
    # An older backup, and a copy left by a run that was stopped.
    printf 'old backup' >"$dir/DRAV_006.BAK"
    printf 'left over' >"$dir/DRAV_006.\$\$\$"
    make_save "$work/savefiles/game6" "Changed game" 5 $(seq 2 20)
    cp "$dir/DRAV_001.SAV" "$work/savefiles/game1"
    cp "$dir/DRAV_004.SAV" "$work/savefiles/game4"
    make_save "$work/savefiles/game2" "Second game" 1 2 3 4 29 -1 $(seq 7 20)
    status_batch "$dir" RUN SAVETEST.EXE
    status_batch "$dir" RUNRO "SAVETEST.EXE STORE4"
    status_batch "$dir" RUNCH "SAVETEST.EXE CHANGED"
    dos_run_unprivileged "$dir" 60 "call RUN.BAT" "call RUNRO.BAT" "call RUNCH.BAT"
    take_log "$dir" SAVETEST
    expect "SAVETEST: storing an unchanged inventory leaves the file as it was" \
        cmp -s "$dir/DRAV_001.SAV" "$work/savefiles/game1"
    expect "SAVETEST: a store changes only bytes 617 to 656, and the length stays" \
        cmp -s "$dir/DRAV_002.SAV" "$work/savefiles/game2"
    expect "SAVETEST: a read-only game loads read-only" grep -q "^READ-ONLY\s*$" "$dir/TESTLOG.TXT"
    expect "SAVETEST: storing into a read-only file is refused with \"Error opening file.\"" \
        grep -q "^REFUSED Error opening file.\s*$" "$dir/TESTLOG.TXT"
    expect "SAVETEST: the read-only file is unchanged" \
        cmp -s "$dir/DRAV_004.SAV" "$work/savefiles/game4"
    expect "SAVETEST: a store over an inventory changed since its load is refused, then stored once it is back" \
        diff <(grep -A1 "^REFUSED Saved game file was changed" "$dir/TESTLOG.TXT" | tr -d '\r ') \
        <(printf 'REFUSEDSavedgamefilewaschangedbyanotherprogram.\nSTORED\n')
    expect "SAVETEST: the second store of game 6 wrote the slot" \
        cmp -s "$dir/DRAV_006.SAV" "$work/savefiles/game6"
    expect "SAVETEST: the first store of game 6 left the game as it was in DRAV_006.BAK" \
        cmp -s "$dir/DRAV_006.BAK" "$work/savefiles/game6-before"
    expect "SAVETEST: the copy beside the backup, DRAV_006.\$\$\$, is gone" \
        test ! -e "$dir/DRAV_006.\$\$\$"
    expect "SAVETEST: the runs ended with the expected status" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT") <(printf 'STATUS0\nSTATUS0\nSTATUS0\n')
}

need_x() {
    command -v Xvfb >/dev/null || missing Xvfb xvfb
    command -v xdotool >/dev/null || missing xdotool xdotool
}

# The typical run with the real DRAVEDIT.EXE and DOSBox's own mouse driver:
# xdotool clicks into the DOSBox window on an X server of its own. Afterwards
# the display holds the exit screen, as on the native machine.
test_typical_run_under_x() {
    need_x
    local dir
    dir=$(fresh_dir xvfb)
    cp "$build/DRAVEDIT.EXE" "$build/SHOWDISP.EXE" "$dir/"
    make_typical_saves "$dir"
    cp "$dir/DRAV_001.SAV" "$work/xvfb/game1"
    make_second_game "$work/xvfb/game2" 29
    status_batch "$dir" EDIT DRAVEDIT.EXE
    printf '@echo off\r\ncall EDIT.BAT\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/RUN.BAT"
    cat >"$work/xvfb/actions" <<'ACTIONS'
wait DRAVEDIT
drawn
click 4 14
click 4 65
click 7 14
click 4 65
click 23 19
click 9 14
click 4 65
click 9 65
click 9 65
click 17 37
ACTIONS
    play_under_x xvfb "$dir"
    expect "DRAVEDIT under Xvfb: the typical run makes slot 5 of DRAV_002.SAV item 29, nothing else" \
        cmp -s "$dir/DRAV_002.SAV" "$work/xvfb/game2"
    expect "DRAVEDIT under Xvfb: DRAV_001.SAV is untouched" cmp -s "$dir/DRAV_001.SAV" "$work/xvfb/game1"
    expect "DRAVEDIT under Xvfb: the program ends with status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    expect "DRAVEDIT under Xvfb: the exit screen stands on the display" \
        cmp -s "$dir/END.BIN" "$(native_end_screen)"
}

# Plays $work/NAME/actions to DOSBox running DIR's RUN.BAT under Xvfb; shows
# the log when the play itself fails.
play_under_x() {
    local name=$1 dir=$2
    python3 "$root/tests/dos/under_x.py" "$work/uncaptured.conf" "$dir" "$work/$name/actions" >"$work/$name/x.log" 2>&1 ||
        sed 's/^/    /' "$work/$name/x.log"
}

# One keyboard case: a fresh directory with DRAVEDIT.EXE, whose status
# EDIT.BAT records, and KEYTEST.EXE, and a RUN.BAT of LINES (joined by \r\n);
# ACTIONS are typed into it. The fatal error must end with status 1 and
# KEYTEST must log KEYS.
key_case() { # key_case NAME LINES ACTIONS STATUS_CHECK KEYS KEYS_CHECK
    local name=$1 lines=$2 actions=$3 dir
    dir=$(fresh_dir "$name")
    cp "$build/DRAVEDIT.EXE" "$build/KEYTEST.EXE" "$dir/"
    status_batch "$dir" EDIT "DRAVEDIT.EXE"
    printf "@echo off\\r\\n$lines\\r\\n" >"$dir/RUN.BAT"
    printf "$actions" >"$work/$name/actions"
    play_under_x "$name" "$dir"
    expect "keys under Xvfb: $4" diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    expect "keys under Xvfb: $6" grep -q "^KEYS $5" "$dir/TESTLOG.TXT"
}

# The keyboard, typed into the DOSBox window: a fatal error (no saved games)
# waits for one key and takes both halves of an extended one, and the next
# program reads the keys after it, an extended key as 0 and its code. Ctrl-C
# at "Press a key..." counts as the key. A key typed before the fatal message
# (while KEYTEST WAIT runs) never acknowledges it: the key after it does, and
# the program after reads only what follows.
test_keys_under_x() {
    need_x
    key_case keys 'call EDIT.BAT\r\nKEYTEST.EXE' \
        'wait DRAVEDIT\ndrawn\nkey Right\nwait KEYTEST\nkey z\nkey Right\nkey q\n' \
        "the fatal error ends on one extended key with status 1" '7A 00 4D 71' \
        "one key at a time, without echo, an extended key as 0 and its code"
    key_case ctrlc 'call EDIT.BAT\r\nKEYTEST.EXE' \
        'wait DRAVEDIT\ndrawn\nkey ctrl+c\nwait KEYTEST\nkey z\nkey q\n' \
        "Ctrl-C at \"Press a key...\" is the key, status 1" '7A 71' \
        "Ctrl-C was taken as that key and nothing more"
    key_case stale 'KEYTEST.EXE WAIT\r\ncall EDIT.BAT\r\nKEYTEST.EXE' \
        'wait KEYTEST\nkey x\nwait DRAVEDIT\ndrawn\nkey z\nwait KEYTEST\nkey q\n' \
        "a key typed before the fatal message does not acknowledge it" '71' \
        "the key after the message does, and nothing is left over"
}

# The typical run by keys alone in the real DRAVEDIT.EXE: game 2, slot 5, Food,
# cheese, save, quit; a Ctrl-C on the way changes nothing.
test_typical_run_by_keys() {
    need_x
    local dir
    dir=$(fresh_dir bykeys)
    cp "$build/DRAVEDIT.EXE" "$build/SHOWDISP.EXE" "$dir/"
    make_typical_saves "$dir"
    cp "$dir/DRAV_001.SAV" "$work/bykeys/game1"
    make_second_game "$work/bykeys/game2" 29
    status_batch "$dir" EDIT DRAVEDIT.EXE
    printf '@echo off\r\ncall EDIT.BAT\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/RUN.BAT"
    {
        printf '%s\n' "wait DRAVEDIT" drawn
        printf 'key %s\n' Down Return ctrl+c Down Down Down Down Return 1 Down Down Down Down Down \
            Return F2 Escape y
    } >"$work/bykeys/actions"
    play_under_x bykeys "$dir"
    expect "typical run by keys: slot 5 of DRAV_002.SAV becomes item 29, nothing else" \
        cmp -s "$dir/DRAV_002.SAV" "$work/bykeys/game2"
    expect "typical run by keys: DRAV_001.SAV is untouched" cmp -s "$dir/DRAV_001.SAV" "$work/bykeys/game1"
    expect "typical run by keys: the program ends with status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    expect "typical run by keys: the exit screen stands on the display" \
        cmp -s "$dir/END.BIN" "$(native_end_screen)"
}

# A failed save that recovers, in the real DRAVEDIT.EXE by keys: slot 5 of
# game 2 becomes cheese, and the save fails while a directory stands where its
# backup goes. After the message the editor is back with the edit; once the
# directory is gone the save goes through, with the game as it was in the
# backup.
test_failed_store_under_x() {
    need_x
    local dir
    dir=$(fresh_dir failedstore)
    cp "$build/DRAVEDIT.EXE" "$dir/"
    make_typical_saves "$dir"
    mkdir "$dir/DRAV_002.BAK"
    cp "$dir/DRAV_002.SAV" "$work/failedstore/before2"
    make_second_game "$work/failedstore/game2" 29
    status_batch "$dir" EDIT DRAVEDIT.EXE
    printf '@echo off\r\ncall EDIT.BAT\r\n' >"$dir/RUN.BAT"
    {
        printf '%s\n' "wait DRAVEDIT" drawn
        printf 'key %s\n' Down Return Down Down Down Down Return 1 Down Down Down Down Down \
            Return F2
        # The question whether to save without a backup, answered No.
        echo "host rmdir DRAV_002.BAK"
        printf 'key %s\n' n F2 Escape y
    } >"$work/failedstore/actions"
    play_under_x failedstore "$dir"
    expect "failed save: the second save makes slot 5 of DRAV_002.SAV item 29, nothing else" \
        cmp -s "$dir/DRAV_002.SAV" "$work/failedstore/game2"
    expect "failed save: DRAV_002.BAK holds the game as it was" \
        cmp -s "$dir/DRAV_002.BAK" "$work/failedstore/before2"
    expect "failed save: the program ends with status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
}

# An item found by its name in the real DRAVEDIT.EXE: in the picker of slot 5
# of game 2 (the teddy bear, Misc), letters, Backspace, Escape and a letter that
# no name goes on with, then "o", which only a name in Food starts with: the
# onion, saved; F10 quits. The last letter finds the onion however long DOSBox
# takes between the keys.
test_find_by_keys() {
    need_x
    local dir
    dir=$(fresh_dir findkeys)
    cp "$build/DRAVEDIT.EXE" "$dir/"
    make_typical_saves "$dir"
    make_second_game "$work/findkeys/game2" 0
    status_batch "$dir" EDIT DRAVEDIT.EXE
    printf '@echo off\r\ncall EDIT.BAT\r\n' >"$dir/RUN.BAT"
    {
        printf '%s\n' "wait DRAVEDIT" drawn
        printf 'key %s\n' Down Return Down Down Down Down Return w a BackSpace Escape z o Return \
            F2 F10 y
    } >"$work/findkeys/actions"
    play_under_x findkeys "$dir"
    expect "find by name: slot 5 of DRAV_002.SAV becomes the onion, item 0, nothing else" \
        cmp -s "$dir/DRAV_002.SAV" "$work/findkeys/game2"
    expect "find by name: the program ends with status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
}

# The two start-up checks on machines that fail them: a CGA adapter, and no
# mouse driver (interrupt vector 33h cleared). Each writes its message to
# standard output, ends with status 1, and leaves the exit screen.
test_start_up_failures() {
    local dir expected_end
    expected_end=$(native_end_screen)
    dir=$(fresh_dir cga)
    cp "$build/DRAVEDIT.EXE" "$build/SHOWDISP.EXE" "$dir/"
    make_save "$dir/DRAV_001.SAV" "At the harbour" {1..20}
    status_batch "$dir" EDIT "DRAVEDIT.EXE > OUT.TXT"
    printf '@echo off\r\ncall EDIT.BAT\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/RUN.BAT"
    printf '[dosbox]\nmachine=cga\n' >"$work/cga/cga.conf"
    machine_conf=$work/cga/cga.conf dos_run "$dir" 60 "call RUN.BAT"
    expect "no VGA: the message on standard output" diff "$dir/OUT.TXT" \
        <(printf 'This program requires a system with a VGA compatible monitor.\r\n')
    expect "no VGA: status 1" diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    expect "no VGA: the exit screen stands on the display" cmp -s "$dir/END.BIN" "$expected_end"

    dir=$(fresh_dir nomouse)
    cp "$build/DRAVEDIT.EXE" "$build/SHOWDISP.EXE" "$build/NOMOUSE.EXE" "$dir/"
    make_save "$dir/DRAV_001.SAV" "At the harbour" {1..20}
    status_batch "$dir" EDIT "DRAVEDIT.EXE > OUT.TXT"
    printf '@echo off\r\nNOMOUSE.EXE\r\ncall EDIT.BAT\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/RUN.BAT"
    dos_run "$dir" 60 "call RUN.BAT"
    expect "no mouse driver: the message on standard output" diff "$dir/OUT.TXT" \
        <(printf 'This program requires a mouse to be installed in the system.\r\n')
    expect "no mouse driver: status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    expect "no mouse driver: the exit screen stands on the display" \
        cmp -s "$dir/END.BIN" "$expected_end"

    # Where standard output is the display, the message stands below the exit
    # screen once the program has ended.
    dir=$(fresh_dir nomouse-shown)
    cp "$build/DRAVEDIT.EXE" "$build/SHOWDISP.EXE" "$build/NOMOUSE.EXE" "$dir/"
    make_save "$dir/DRAV_001.SAV" "At the harbour" {1..20}
    printf '@echo off\r\nNOMOUSE.EXE\r\nDRAVEDIT.EXE\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/RUN.BAT"
    dos_run "$dir" 60 "call RUN.BAT"
    expect "no mouse driver: the exit screen on rows 1 to 20, the message below it on row 21" \
        python3 -c 'import sys
shown, end = (open(name, "rb").read() for name in sys.argv[1:3])
row = bytes(shown[3200:3360:2]).decode("cp437").rstrip()
sys.exit(shown[:3200] != end[:3200] or row != sys.argv[3])' "$dir/END.BIN" "$expected_end" \
        "This program requires a mouse to be installed in the system."
}

# Mouse script lines (tests/dos/mouse_script.h) for text cells.
cell_x() { echo $((($2 - 1) * 8 + 4)); }
cell_y() { echo $((($1 - 1) * 8 + 4)); }
# rest ROW COLUMN: the pointer stays there with no button held long enough for
# every widget of a screen to draw itself, then the display is dumped.
rest() { printf 'm %d %d 0 30 0\nd\n' "$(cell_x "$@")" "$(cell_y "$@")"; }
press() { printf 'm %d %d 1 30 0\nm %d %d 0 1 0\n' "$(cell_x "$@")" "$(cell_y "$@")" \
    "$(cell_x "$@")" "$(cell_y "$@")"; }
click() {
    rest "$@"
    press "$@"
}
# idle ROW COLUMN: the pointer rests there without a dump, while the last
# screen finishes.
idle() { printf 'm %d %d 0 30 0\n' "$(cell_x "$@")" "$(cell_y "$@")"; }
# hold ROW COLUMN READS: the left button held there, one tick a read.
hold() { printf 'm %d %d 1 %d 1\nm %d %d 0 1 0\n' "$(cell_x "$1" "$2")" "$(cell_y "$1" "$2")" \
    "$3" "$(cell_x "$1" "$2")" "$(cell_y "$1" "$2")"; }

native_reference=
find_native_reference() {
    local native=${DRAV_NATIVE_BUILD_DIR:-$root/build}
    if [ -z "$native_reference" ]; then
        if [ ! -f "$native/CMakeCache.txt" ]; then
            cmake -S "$root" -B "$native" >/dev/null || return 1
        fi
        cmake --build "$native" -j 6 --target dos_faithfulness_reference >/dev/null || return 1
    fi
    native_reference=$native/tests/dos/dos_faithfulness_reference
    [ -x "$native_reference" ]
}

# The first cell in which two dumps differ, for the log.
first_difference() {
    local offset
    offset=$(cmp "$1" "$2" 2>&1 | awk '/differ/ { print $5 }' | tr -d ,)
    [ -n "$offset" ] || return 0
    local cell=$(((offset - 1) / 2))
    echo "    first difference at row $((cell / 80 + 1)), column $((cell % 80 + 1))"
}

# faithful NAME SAVES_DIR SCRIPT_FILE: SCRIPTED.EXE in DOSBox and the native
# reference follow the script on copies of the saved games; every dump of the
# real display memory must equal the native one, and so must the end. The DOS
# commands in $faithful_prelude run first.
faithful_prelude=
faithful() {
    local name=$1 saves=$2 script=$3 dir
    dir=$(fresh_dir "$name")
    cp -r "$saves"/. "$dir/"
    cp "$build/SCRIPTED.EXE" "$build/SHOWDISP.EXE" "$dir/"
    sed 's/$/\r/' "$script" >"$dir/SCRIPT.TXT"
    status_batch "$dir" RUN SCRIPTED.EXE
    cp "$build/TAKEMEM.EXE" "$dir/"
    {
        printf '@echo off\r\n'
        [ -z "$faithful_prelude" ] || printf '%s\r\n' "$faithful_prelude"
        printf 'call RUN.BAT\r\nSHOWDISP.EXE END.BIN\r\n'
    } >"$dir/ALL.BAT"
    dos_run "$dir" 240 "call ALL.BAT"
    mkdir -p "$work/$name/native"
    if ! find_native_reference; then
        fail "$name: the native reference program does not build"
        return
    fi
    expect "$name: the native run follows the script to its end" \
        "$native_reference" "$script" "$saves" "$work/$name/native"
    local expected dump
    expected=$(grep -c '^d' "$script")
    expect "$name: the DOS run makes all $expected dumps and ends with status 1" \
        test "$(ls "$dir"/DUMP*.BIN 2>/dev/null | wc -l)" -eq "$expected" -a \
        "$(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null)" = STATUS1
    for dump in "$work/$name/native"/DUMP*.BIN "$work/$name/native/END.BIN"; do
        local base=${dump##*/}
        if cmp -s "$dump" "$dir/$base"; then
            pass "$name: $base, the display cell for cell as on the native machine"
        else
            fail "$name: $base, the display cell for cell as on the native machine"
            first_difference "$dump" "$dir/$base"
        fi
    done
    [ -z "${4:-}" ] || cp "$dir"/DRAV_*.SAV "$4"/
}

# The two saved games of the typical run, in DIR ($work/typical-saves unless given).
make_typical_saves() { # make_typical_saves [DIR]
    local saves=${1:-$work/typical-saves}
    mkdir -p "$saves"
    make_save "$saves/DRAV_001.SAV" "At the harbour" 5 6 $(yes -- -1 | head -n 18)
    make_second_game "$saves/DRAV_002.SAV" 98
}

# Game 2 of the typical run with ITEM in slot 5 (98, the teddy bear, as saved).
make_second_game() { # make_second_game FILE ITEM
    make_save "$1" "Snow fields" 0 18 -1 7 "$2" 1234 -1 170 $(yes -- -1 | head -n 12)
}

test_faithful_typical_run() {
    local saves=$work/typical-saves script=$work/typical.script
    make_typical_saves
    mkdir -p "$work/typical-after"
    {
        click 4 14  # line 2: DRAV_002.SAV
        click 4 65  # Edit game
        click 7 14  # slot 5
        click 4 65  # Edit item
        click 23 19 # Food
        click 9 14  # cheese
        click 4 65  # Save changes
        click 9 65  # Save changes
        click 9 65  # Quit editor
        click 17 37 # Yes
        idle 17 37
    } >"$script"
    faithful typical "$saves" "$script" "$work/typical-after"
    make_second_game "$work/typical-expected" 29
    expect "typical: the DOS run stores slot 5 = 29 into DRAV_002.SAV" \
        cmp -s "$work/typical-after/DRAV_002.SAV" "$work/typical-expected"
}

# drag ROW COLUMN TO_ROW READS: pressed on a line, then held below or above
# the list, one tick a read, which scrolls it.
drag() { printf 'm %d %d 1 30 0\nm %d %d 1 %d 1\nm %d %d 0 1 0\n' \
    "$(cell_x "$1" "$2")" "$(cell_y "$1" "$2")" "$(cell_x "$3" "$2")" "$(cell_y "$3" "$2")" "$4" \
    "$(cell_x "$3" "$2")" "$(cell_y "$3" "$2")"; }

# The item picker through every category, its lists dragged to scroll, then
# both screens left with "Discard changes".
test_faithful_browsing() {
    local script=$work/browse.script
    {
        click 3 14  # line 1: DRAV_001.SAV
        click 4 65  # Edit game
        click 3 14  # slot 1
        click 4 65  # Edit item
        click 23 28 # Flasks
        rest 5 14
        drag 5 14 20 300
        click 23 49 # Metal
        click 23 59 # Misc
        rest 10 14
        drag 10 14 20 600
        rest 10 14
        drag 10 14 3 200
        click 23 69 # Animation
        click 23 6  # Nothing
        click 23 39 # Rocks
        click 6 14  # line 3
        click 9 65  # Discard changes (the picker)
        click 14 65 # Discard changes (the editor)
        click 9 65  # Quit editor
        click 17 19 # beside the question: nothing happens
        click 18 37 # No
        click 9 65  # Quit editor
        click 17 37 # Yes
        idle 17 37
    } >"$script"
    faithful browse "$work/typical-saves" "$script"
}

# 999 saved games: the list of their descriptions, some 46 KB, and its copy in
# the list widget reach past the first 64 KB of the data segment.
# 999 saved games, whose descriptions take the whole 45 cells the chooser shows.
make_many_saves() {
    local saves=$work/many-saves n name description
    mkdir -p "$saves"
    for ((n = 1; n <= 999; n++)); do
        printf -v name 'DRAV_%03d.SAV' "$n"
        printf -v description 'Saved game %03d, one of nine hundred and ninety-nine' "$n"
        make_save "$saves/$name" "${description:0:45}" $((n % 176)) {1..19}
    done
    {
        rest 3 14
        hold 23 59 4000 # the down arrow to the last line
        click 4 65      # Edit game: number 999
        click 14 65     # Discard changes
        hold 23 59 2000 # half way down again
        click 9 65      # Quit editor
        click 17 37     # Yes
        idle 17 37
    } >"$work/many.script"
}

# 999 saved games: the list of their descriptions, some 46 KB, and its copy in
# the list widget reach past the first 64 KB of the data segment.
test_faithful_999_saves() {
    make_many_saves
    faithful many "$work/many-saves" "$work/many.script"
    expect "many: the last line of the list is saved game 999" \
        grep -qa 'S.a.v.e.d. .g.a.m.e. .9.9.9' "$work/many/native/DUMP02.BIN"
}

# The same with no more conventional memory free than the README says the
# editor needs, the rest taken by a resident program as drivers would take it.
least_free_memory_kb=${DRAV_DOS_FREE_KB:-160}
test_999_saves_in_little_memory() {
    make_many_saves
    faithful_prelude="TAKEMEM.EXE $least_free_memory_kb"$'\r\n'"mem > MEM.TXT"
    faithful little "$work/many-saves" "$work/many.script"
    local free
    free=$(grep -o '[0-9]* Kb free conventional' "$work/little/C/MEM.TXT" | grep -o '^[0-9]*')
    expect "little: at most $least_free_memory_kb KB of conventional memory were free" \
        test -n "$free" -a "${free:-9999}" -le "$least_free_memory_kb"
}

# The start-up code on machines it must refuse: an 8086, a 286 and a memory
# manager in virtual 8086 mode, with the processor's answers pretended by test
# builds of it. Each ends with its message and status 1 before the program
# behind it (which clears the mouse vector) runs.
test_processor() {
    local dir machine message
    for machine in ON8086 ON286 ONV86; do
        dir=$(fresh_dir "$machine")
        cp "$build/$machine.EXE" "$build/KEYTEST.EXE" "$dir/"
        status_batch "$dir" RUN "$machine.EXE > OUT.TXT"
        dos_run "$dir" 60 "call RUN.BAT"
        case $machine in
        ONV86)
            message=$(printf '%s\r\n' \
                "This program needs real mode, but a memory manager (EMM386 or the like) runs" \
                "the processor in virtual 8086 mode. Start DOS without it: remove the line that" \
                "loads it from CONFIG.SYS (HIMEM.SYS may stay), or skip that line at start-up" \
                "(F8 on MS-DOS 6), then run the program again. It cannot run inside Windows.")
            ;;
        *) message=$(printf 'This program needs an 80386 or later processor.\r\n') ;;
        esac
        expect "$machine: the refusal on standard output" diff "$dir/OUT.TXT" <(echo "$message")
        expect "$machine: status 1" diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    done
}

# The interrupts that the program takes over, raised as the BIOS, DOS and the
# processor raise them (tests/dos/machine_test.cpp); and around a run of the
# real program (ended by the missing mouse driver) the vectors and DOS's Ctrl-C
# check are as they were before it.
test_machine() {
    local dir
    dir=$(fresh_dir machine)
    cp "$build/MACHINE.EXE" "$build/DRAVEDIT.EXE" "$build/NOMOUSE.EXE" "$dir/"
    make_save "$dir/DRAV_001.SAV" "At the harbour" {1..20}
    printf '@echo off\r\nMACHINE.EXE\r\nMACHINE.EXE VECTORS ON\r\nNOMOUSE.EXE\r\nDRAVEDIT.EXE\r\nMACHINE.EXE VECTORS\r\n' \
        >"$dir/RUN.BAT"
    dos_run "$dir" 60 "call RUN.BAT"
    take_log "$dir" MACHINE
    local vectors
    vectors=$(grep '^VECTORS' "$dir/TESTLOG.TXT" | tr -d '\r')
    expect "DRAVEDIT: the vectors it took are as they were after it" \
        test "$(echo "$vectors" | wc -l)" -eq 2 -a "$(echo "$vectors" | sed 's/ BREAK.*//' | sort -u | wc -l)" -eq 1
    expect "DRAVEDIT: DOS's Ctrl-C check, on before the program, is on after it" \
        test "${vectors##* }" = 1
}

# The commit of a written file on a DOS before 3.3 (tests/dos/old_dos_test.cpp).
test_old_dos() {
    local dir
    dir=$(fresh_dir olddos)
    cp "$build/OLDDOS.EXE" "$dir/"
    make_save "$dir/GAME.DAT" "A game" {1..20}
    make_save "$work/olddos/expected" "A game" 29 30 {3..20}
    dos_run "$dir" 60 OLDDOS.EXE
    take_log "$dir" OLDDOS
    expect "OLDDOS: what was written reached the file, and nothing else changed" \
        cmp -s "$dir/GAME.DAT" "$work/olddos/expected"
}

# The exit screen as the native scripted machine leaves it, for the groups
# that look at the display after a DOS run.
native_end_screen() {
    local saves=$work/end-saves out=$work/end-native
    if [ ! -f "$out/END.BIN" ]; then
        mkdir -p "$saves" "$out"
        make_save "$saves/DRAV_001.SAV" "At the harbour" {1..20}
        {
            click 9 65  # Quit editor
            click 17 37 # Yes
            idle 17 37
        } >"$work/end.script"
        find_native_reference && "$native_reference" "$work/end.script" "$saves" "$out" >/dev/null
    fi
    echo "$out/END.BIN"
}

case $group in
libc) test_libc ;;
video_state) test_video_state ;;
save_files) test_save_files ;;
typical) test_faithful_typical_run ;;
browse)
    make_typical_saves
    test_faithful_browsing
    ;;
many) test_faithful_999_saves ;;
many_in_little_memory) test_999_saves_in_little_memory ;;
start_up_failures) test_start_up_failures ;;
processor) test_processor ;;
machine) test_machine ;;
old_dos) test_old_dos ;;
typical_under_x) test_typical_run_under_x ;;
keys_under_x) test_keys_under_x ;;
typical_by_keys) test_typical_run_by_keys ;;
find_by_keys) test_find_by_keys ;;
failed_store_under_x) test_failed_store_under_x ;;
*)
    echo "no such group: $group"
    exit 2
    ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
