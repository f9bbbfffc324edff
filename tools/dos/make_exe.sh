#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes a DOS program from its linked ELF file: the flat image, wrapped in an MZ
# header by the header tool with the sizes and addresses that the linker script
# gives.
#
#   tools/dos/make_exe.sh ELF EXE MZ_HEADER_TOOL
set -euo pipefail
elf=$1
exe=$2
mz_header=$3

symbol() {
    local value
    value=$(nm "$elf" | awk -v s="$1" '$3 == s { print "0x" $1 }')
    if [ -z "$value" ]; then
        echo "$elf: no symbol $1" >&2
        exit 1
    fi
    echo "$value"
}

objcopy -O binary "$elf" "$exe.bin"
"$mz_header" "$exe.bin" "$exe" "$(symbol __code_paragraphs)" "$(symbol _start)" \
    "$(symbol __stack_top)"
rm -f "$exe.bin"
