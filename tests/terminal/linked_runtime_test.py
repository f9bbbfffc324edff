#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""linked_runtime_test.py NM DRAVEDIT

The terminal program as linked: none of the C++ run-time's exception
machinery (the throw, the personality routine, the unwinder, the demangler
that the terminate handler prints with), no RTTI, and none of the library's
code that allocates (operator new, strings, hash tables, deques). Every page
of the program's file that is mapped counts as its memory, and any of these
pulls in the rest."""

import subprocess
import sys

# Parts of the demangled names, each with what it would bring.
FORBIDDEN = [
    ("__cxa_throw", "a throw"),
    ("__cxa_allocate_exception", "a throw"),
    ("__cxa_begin_catch", "a catch"),
    ("__gxx_personality_v0", "the personality routine"),
    ("_Unwind_", "the unwinder"),
    ("__cxa_demangle", "the demangler"),
    ("d_print_", "the demangler"),
    ("cplus_demangle", "the demangler"),
    ("std::terminate", "the terminate handler"),
    ("typeinfo for", "RTTI"),
    ("operator new", "the library's allocation"),
    ("operator delete", "the library's allocation"),
    ("std::__throw_", "the library's throws"),
    ("basic_string", "strings"),
    ("_Hashtable", "hash tables"),
    ("std::deque", "deques"),
    ("std::vector", "vectors"),
    ("__cxa_guard", "guarded local statics"),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    nm, program = sys.argv[1], sys.argv[2]
    symbols = subprocess.run([nm, "-C", program], check=True, capture_output=True,
                             text=True).stdout.splitlines()
    found = []
    for line in symbols:
        for part, what in FORBIDDEN:
            if part in line:
                found.append(f"{what}: {line.strip()}")
                break
    if not symbols:
        sys.exit(f"{program} has no symbols to check")
    if found:
        print(f"{program} links what it must not ({len(found)} symbols):")
        for entry in found:
            print("  " + entry[:200])
        sys.exit(1)
    print(f"{program}: {len(symbols)} symbols, none of the forbidden ones")


if __name__ == "__main__":
    main()
