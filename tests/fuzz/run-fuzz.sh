#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time from the
# committed corpus. New inputs go to a scratch directory, not the corpus; an
# input that breaks a promise is left in tests/fuzz/regressions/<target>/,
# where the replay test of the ordinary builds picks it up.
#     tests/fuzz/run-fuzz.sh [seconds per target, default 20]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-20}"
build="${DRAV_FUZZ_BUILD:-$top/build-fuzz}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDRAV_SANITIZE=ON -DDRAV_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_saved_game fuzz_line_list fuzz_input_parser \
    fuzz_terminal_session

scratch="$(mktemp -d "${TMPDIR:-/tmp}/dravedit-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
for target in saved_game line_list input_parser terminal_session; do
    mkdir -p "$scratch/$target" "$top/tests/fuzz/regressions/$target"
    echo "fuzz_$target: ${seconds} s from tests/fuzz/corpus/$target"
    (cd "$scratch" && "$build/tests/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" \
        -max_len=4096 -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$top/tests/fuzz/regressions/$target/" \
        "$scratch/$target" "$top/tests/fuzz/corpus/$target" 2>&1 |
        grep -E '^(stat::number_of_executed_units|stat::new_units_added|==|SUMMARY|broken promise)|Done' ) ||
        { echo "fuzz_$target failed; see tests/fuzz/regressions/$target/" >&2; exit 1; }
done
