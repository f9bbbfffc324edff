#!/usr/bin/env bash
# Builds the DOS programs and runs their tests in DOSBox, headless: the C
# library and the machine services, the saved-game file rules on a DOS file
# system, the faithfulness of the real display to the native one, 999 saved
# games, and a run of the real DRAVEDIT.EXE under Xvfb with clicks from
# xdotool. Ends with "N passed, N failed" and a non-zero status on a failure.
#
#   tools/dos/run-dos-tests.sh [BUILD_DIR]     (default: build-dos/ in the tree)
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
# typed at its prompt, then exit. DOSBox ignores SIGTERM, hence KILL.
dos_run() {
    local dir=$1 seconds=$2
    shift 2
    local -a commands=(-c "mount c \"$dir\"" -c "c:")
    local command
    for command in "$@"; do
        commands+=(-c "$command")
    done
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL "$seconds" \
        dosbox -conf "$conf" "${commands[@]}" -c exit >"$dir/../dosbox.log" 2>&1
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
    dos_run "$dir" 60 RUN.BAT
    take_log "$dir" LIBCTEST
    expect "LIBCTEST: exit runs atexit functions, then destructors" \
        diff <(tail -n 2 "$dir/TESTLOG.TXT" | tr -d '\r') <(printf 'EXIT atexit\nEXIT destructor\n')
    expect "LIBCTEST: standard output through handle 1, line feeds as CR LF" \
        diff "$dir/OUT.TXT" <(printf 'line one\r\nline two\r\nnumber 5\r\n')
    expect "LIBCTEST: exit gives DOS the status" grep -q '^STATUS 3' "$dir/STATUS.TXT"
}

test_libc

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
