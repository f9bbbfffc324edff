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
cp "$top"/demo/*.SAV "$scratch"/
echo "Demo saves copied to $scratch"
cd "$scratch"
status=0
"$top/build/dravedit" || status=$?
echo "dravedit ended with status $status; the edited copies are in $scratch"
