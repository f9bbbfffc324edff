#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build
run_suite build-sanitize -DDRAV_SANITIZE=ON

# A short bounded libFuzzer run of each fuzz target, where clang is installed.
if command -v clang++ >/dev/null; then
    tests/fuzz/run-fuzz.sh 20
fi

# The DOS build and its tests in DOSBox, where that part of the tree exists.
if [ -x tools/dos/run-dos-tests.sh ]; then
    tools/dos/run-dos-tests.sh
fi
