#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the packages it lacks, builds the editor and runs it on a scratch
# copy of the demo saved games; the files in demo/ are never edited.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-packages.sh" cmake g++ make libgtest-dev python3
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target dravedit
scratch="$(mktemp -d "${TMPDIR:-/tmp}/dravedit-demo.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cp "$top"/demo/*.SAV "$scratch"/
cd "$scratch"
status=0
"$top/build/dravedit" || status=$?
# Every run of the editor ends with status 1, a quit as well as an error, whose
# message then stands on the screen; anything else is a fault.
if [ "$status" -ne 1 ]; then
    echo "dravedit ended with status $status, which no run of it gives" >&2
    exit "$status"
fi
echo "The scratch copy of the demo saves is removed; build/dravedit is yours to run."
