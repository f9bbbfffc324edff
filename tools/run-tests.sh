#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the packages it lacks, then builds everything and runs every test:
# the normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer and built by clang, a short fuzzing run where clang
# is installed, and the DOS build's tests in DOSBox.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh $(grep -v '^#' .ci/packages)
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0

# Adds the count of a run's passed tests, from ctest's summary line, to the
# total.
count_passed() {
    local line
    line=$(grep -E '^100% tests passed, 0 tests failed out of [0-9]+$' "$log" | tail -1 || true)
    line=${line##* }
    passed=$((passed + ${line:-0}))
}

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$log"
    count_passed
}

run_suite build
run_suite build-sanitize -DDRAV_SANITIZE=ON
run_suite build-clang -DCMAKE_CXX_COMPILER=clang++

# A short bounded libFuzzer run of each fuzz target, where clang is installed.
if command -v clang++ >/dev/null; then
    tests/fuzz/run-fuzz.sh 20
fi

# The DOS build (its own build type, made for size) and its tests in DOSBox,
# which compare the DOS display with the normal build's scripted machine. A
# group gets a second run when its first fails: the Xvfb groups now and then
# find no DOSBox window on a loaded machine, whatever the program does.
cmake -S . -B build-dos --toolchain tools/dos/toolchain.cmake >/dev/null
cmake --build build-dos -j "$jobs"
DRAV_NATIVE_BUILD_DIR=$PWD/build ctest --test-dir build-dos --output-on-failure --repeat until-pass:2 |
    tee "$log"
count_passed

echo "all suites: $passed passed, 0 failed"
