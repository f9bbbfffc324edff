#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the packages it lacks, then builds everything and runs every test:
# the normal build with Debian's hardening flags, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and built by clang with the
# stricter _FORTIFY_SOURCE=3 of other distributions, a short fuzzing run, the
# DOS build's tests (every label of the DOS build), and the Windows build's
# (dravedit.exe by mingw-w64, its tests under Wine). A suite that fails does not
# stop the others. The closing line counts the tests that passed, failed and
# were skipped, from ctest's reports; a skip prints its reason. With CI=true a
# test that cannot run fails, and so does a missing clang for the fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh $(grep -v '^#' .ci/packages)
jobs=$(nproc)
# ctest's JUnit reports go to $DRAV_TEST_REPORTS where it is set, and are kept.
if [ -n "${DRAV_TEST_REPORTS:-}" ]; then
    reports=$(mkdir -p "$DRAV_TEST_REPORTS" && cd "$DRAV_TEST_REPORTS" && pwd)
else
    reports=$(mktemp -d)
    trap 'rm -rf "$reports"' EXIT
fi
suites=()
fuzz_failed=

# run_suite NAME BUILD_DIR CMAKE_ARGUMENTS...: builds BUILD_DIR and runs its
# tests, with ctest's report in $reports/NAME.xml.
run_suite() {
    local name=$1 dir=$2
    shift 2
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    run_tests "$name" "$dir" -j "$jobs"
}

run_tests() { # run_tests NAME BUILD_DIR CTEST_ARGUMENTS...
    local name=$1 dir=$2
    shift 2
    suites+=("$name=$reports/$name.xml")
    ctest --test-dir "$dir" --output-on-failure --output-junit "$reports/$name.xml" "$@" || true
}

# The flags that distributions build packages with, whose programs call the
# C library's checking entry points (__open_2, __read_chk and the like): the
# fault tests' interposer must catch those too.
debian_flags="-D_FORTIFY_SOURCE=2 -fstack-protector-strong"
stricter_flags="-D_FORTIFY_SOURCE=3"
run_suite native build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=$debian_flags"
run_suite sanitizers build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAV_SANITIZE=ON
run_suite clang build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=$stricter_flags"

# A short bounded libFuzzer run of each fuzz target.
if command -v clang++ >/dev/null; then
    tests/fuzz/run-fuzz.sh 20 || fuzz_failed="the fuzzing run failed"
elif [ "${CI:-}" = true ]; then
    fuzz_failed="clang++ is missing (install clang): the fuzzing run cannot run"
else
    echo "skipped: the fuzzing run: clang++ is missing (install clang)"
fi

# The DOS build (its own build type, made for size) and its tests, which
# compare the DOS display with the normal build's scripted machine: all of
# them, whatever their label. Each emulator takes a processor; the DOSBox tests
# still run one at a time (their resource lock), the emulated PCs beside them.
cmake -S . -B build-dos --toolchain tools/dos/toolchain.cmake >/dev/null
cmake --build build-dos -j "$jobs"
DRAV_NATIVE_BUILD_DIR=$PWD/build run_tests dos build-dos -j $((jobs < 4 ? jobs : 4))

# The Windows build and its tests under Wine, which compare the console with
# the normal build's scripted machine. Without mingw-w64 there is no build:
# the suite is skipped, or with CI=true fails.
windows_failed=
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
    cmake -S . -B build-windows --toolchain tools/windows/toolchain.cmake >/dev/null
    cmake --build build-windows -j "$jobs"
    DRAV_NATIVE_BUILD_DIR=$PWD/build run_tests windows build-windows -j "$jobs"
elif [ "${CI:-}" = true ]; then
    windows_failed="x86_64-w64-mingw32-g++ is missing (install g++-mingw-w64-x86-64)"
else
    echo "skipped: the Windows build: x86_64-w64-mingw32-g++ is missing" \
        "(install g++-mingw-w64-x86-64)"
fi

[ -z "$fuzz_failed" ] || echo "failed: $fuzz_failed"
[ -z "$windows_failed" ] || echo "failed: $windows_failed"
summary=(tools/test_summary.py)
[ "${CI:-}" != true ] || summary+=(--ci)
python3 "${summary[@]}" "${suites[@]}" || exit 1
[ -z "$fuzz_failed" ] && [ -z "$windows_failed" ]
