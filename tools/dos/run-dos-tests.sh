#!/usr/bin/env bash
# Builds the DOS programs and runs their tests in DOSBox, headless: the C
# library and the machine services, the text screen on the real video BIOS,
# the saved-game file rules on a DOS file system, the faithfulness of the real
# display memory to the native scripted machine's (the typical run and 999
# saved games); then, under Xvfb, the real DRAVEDIT.EXE clicked through the
# typical run with xdotool and DOSBox's own mouse driver, and the keyboard.
# Ends with "N passed, N failed" and a non-zero status on a failure.
#
#   tools/dos/run-dos-tests.sh [BUILD_DIR]     (default: build-dos/ in the tree)
#
# The native side of the faithfulness tests comes from the CMake build in
# $DRAV_NATIVE_BUILD_DIR (default: build/ in the tree), built there if missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-dos}
conf=$root/tools/dos/dosbox.conf
passed=0
failed=0

if ! command -v dosbox >/dev/null; then
    if [ "${CI:-}" = true ]; then
        echo "dosbox is missing (install the dosbox package): the DOS tests cannot run" >&2
        echo "0 passed, 1 failed"
        exit 1
    fi
    echo "DOS tests skipped: dosbox is not installed (apt-get install dosbox)"
    exit 0
fi

"$root/tools/dos/build.sh" "$build" || {
    echo "the DOS build failed"
    echo "0 passed, 1 failed"
    exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/dravdos.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A copy that DOSBox can read when it runs as another user (see below).
cp "$conf" "$work/dosbox.conf"
conf=$work/dosbox.conf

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
    make_save "$work/savefiles/game6" "Changed game" 42 $(seq 2 20)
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
    expect "SAVETEST: storing into a read-only file ends on \"Error opening file.\"" \
        grep -q "^FATAL Error opening file.\s*$" "$dir/TESTLOG.TXT"
    expect "SAVETEST: the read-only file is unchanged" \
        cmp -s "$dir/DRAV_004.SAV" "$work/savefiles/game4"
    expect "SAVETEST: a store over an inventory changed since its load ends on the message" \
        grep -q "^FATAL Saved game file was changed by another program.\s*$" "$dir/TESTLOG.TXT"
    expect "SAVETEST: that store wrote nothing" \
        cmp -s "$dir/DRAV_006.SAV" "$work/savefiles/game6"
    expect "SAVETEST: the runs ended with the expected status" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT") <(printf 'STATUS0\nSTATUS7\nSTATUS7\n')
}

have_x() {
    if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
        return 0
    fi
    if [ "${CI:-}" = true ]; then
        fail "$1: Xvfb or xdotool is missing"
    else
        echo "SKIP $1: install xvfb and xdotool"
    fi
    return 1
}

# The typical run with the real DRAVEDIT.EXE and DOSBox's own mouse driver:
# xdotool clicks into the DOSBox window on an X server of its own. Afterwards
# the display holds the exit screen, as on the native machine.
test_typical_run_under_x() {
    have_x "DRAVEDIT under Xvfb" || return
    local dir
    dir=$(fresh_dir xvfb)
    cp "$build/DRAVEDIT.EXE" "$build/SHOWDISP.EXE" "$dir/"
    make_save "$dir/DRAV_001.SAV" "At the harbour" 5 6 $(yes -- -1 | head -n 18)
    make_save "$dir/DRAV_002.SAV" "Snow fields" 0 18 -1 7 98 1234 -1 170 $(yes -- -1 | head -n 12)
    cp "$dir/DRAV_001.SAV" "$work/xvfb/game1"
    make_save "$work/xvfb/game2" "Snow fields" 0 18 -1 7 29 1234 -1 170 $(yes -- -1 | head -n 12)
    status_batch "$dir" EDIT DRAVEDIT.EXE
    printf '@echo off\r\ncall EDIT.BAT\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/RUN.BAT"
    cat >"$work/xvfb/actions" <<'ACTIONS'
wait DRAVEDIT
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
    "$root/tests/dos/under_x.sh" "$conf" "$dir" "$work/xvfb/actions" >"$work/xvfb/x.log" 2>&1 ||
        sed 's/^/    /' "$work/xvfb/x.log"
    expect "DRAVEDIT under Xvfb: the typical run makes slot 5 of DRAV_002.SAV item 29, nothing else" \
        cmp -s "$dir/DRAV_002.SAV" "$work/xvfb/game2"
    expect "DRAVEDIT under Xvfb: DRAV_001.SAV is untouched" cmp -s "$dir/DRAV_001.SAV" "$work/xvfb/game1"
    expect "DRAVEDIT under Xvfb: the program ends with status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    if [ -f "$work/typical/native/END.BIN" ]; then
        expect "DRAVEDIT under Xvfb: the exit screen stands on the display" \
            cmp -s "$dir/END.BIN" "$work/typical/native/END.BIN"
    fi
}

# The keyboard, typed into the DOSBox window: a fatal error (no saved games)
# waits for one key and takes both halves of an extended one, and the next
# program reads the keys after it, an extended key as 0 and its code.
test_keys_under_x() {
    have_x "keys under Xvfb" || return
    local dir
    dir=$(fresh_dir keys)
    cp "$build/DRAVEDIT.EXE" "$build/KEYTEST.EXE" "$dir/"
    status_batch "$dir" EDIT "DRAVEDIT.EXE"
    printf '@echo off\r\ncall EDIT.BAT\r\nKEYTEST.EXE\r\n' >"$dir/RUN.BAT"
    printf 'wait DRAVEDIT\nkey Right\nwait KEYTEST\nkey z\nkey Right\nkey q\n' >"$work/keys/actions"
    "$root/tests/dos/under_x.sh" "$conf" "$dir" "$work/keys/actions" >"$work/keys/x.log" 2>&1 ||
        sed 's/^/    /' "$work/keys/x.log"
    expect "keys under Xvfb: the fatal error ends on one extended key with status 1" \
        diff <(tr -d '\r ' <"$dir/STATUS.TXT" 2>/dev/null) <(echo STATUS1)
    expect "keys under Xvfb: one key at a time, without echo, an extended key as 0 and its code" \
        grep -q '^KEYS 7A 00 4D 71' "$dir/TESTLOG.TXT"
}

# The two start-up checks on machines that fail them: a CGA adapter, and no
# mouse driver (interrupt vector 33h cleared). Each writes its message to
# standard output, ends with status 1, and leaves the exit screen.
test_start_up_failures() {
    local dir expected_end=$work/typical/native/END.BIN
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
    if [ ! -x "$native/tests/dos/dos_faithfulness_reference" ]; then
        cmake -S "$root" -B "$native" >/dev/null &&
            cmake --build "$native" -j "$(nproc)" --target dos_faithfulness_reference >/dev/null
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
# real display memory must equal the native one, and so must the end.
faithful() {
    local name=$1 saves=$2 script=$3 dir
    dir=$(fresh_dir "$name")
    cp -r "$saves"/. "$dir/"
    cp "$build/SCRIPTED.EXE" "$build/SHOWDISP.EXE" "$dir/"
    sed 's/$/\r/' "$script" >"$dir/SCRIPT.TXT"
    status_batch "$dir" RUN SCRIPTED.EXE
    printf '@echo off\r\ncall RUN.BAT\r\nSHOWDISP.EXE END.BIN\r\n' >"$dir/ALL.BAT"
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

test_faithful_typical_run() {
    local saves=$work/typical-saves script=$work/typical.script
    mkdir -p "$saves" "$work/typical-after"
    make_save "$saves/DRAV_001.SAV" "At the harbour" 5 6 $(yes -- -1 | head -n 18)
    make_save "$saves/DRAV_002.SAV" "Snow fields" 0 18 -1 7 98 1234 -1 170 $(yes -- -1 | head -n 12)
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
    make_save "$work/typical-expected" "Snow fields" 0 18 -1 7 29 1234 -1 170 $(yes -- -1 | head -n 12)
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
# the list widget lie in the heap above the first 64 KB of the data segment.
test_faithful_999_saves() {
    local saves=$work/many-saves script=$work/many.script n name description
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
    } >"$script"
    faithful many "$saves" "$script"
    expect "many: the last line of the list is saved game 999" \
        grep -qa 'S.a.v.e.d. .g.a.m.e. .9.9.9' "$work/many/native/DUMP02.BIN"
}

test_libc
test_video_state
test_save_files
test_faithful_typical_run
test_faithful_browsing
test_faithful_999_saves
test_start_up_failures
test_typical_run_under_x
test_keys_under_x

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
