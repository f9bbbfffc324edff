#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""posix_imports_test.py NM COMPILER DRAVEDIT

The terminal program, which links the C library dynamically, imports from it
only functions that POSIX.1-2008 names: each function that the program's
dynamic symbols import must be declared by the C library's headers in strict
POSIX mode (C99 with _POSIX_C_SOURCE=200809L, nothing of the library's own
extensions), which the compiler, run as a C compiler, is asked. Where a header
turns a POSIX interface into a name of the library's own (errno, SIGRTMIN),
the headers declare that name too.

Besides those, the program may import what the compiler and the C run-time's
start-up put there, which the source does not call (below), ioctl for the
window's size, flock for the locks of programs that take no fcntl lock, and the fortified forms of POSIX functions that the headers
substitute under _FORTIFY_SOURCE (__read_chk for read, __open_2 for open)."""

import os
import re
import subprocess
import sys
import tempfile

# What the compiler's output and the start-up files bring, with no header.
START_UP_AND_RUN_TIME = {
    "__libc_start_main": "the C run-time's start-up, which calls main",
    "__cxa_atexit": "the C++ ABI: a static object's destructor registered",
    "__cxa_finalize": "the C++ ABI: the destructors of a shared object",
    "__gmon_start__": "the profiler's hook of the start-up files (weak)",
    "_ITM_deregisterTMCloneTable": "transactional memory's hook of the start-up files (weak)",
    "_ITM_registerTMCloneTable": "transactional memory's hook of the start-up files (weak)",
    "__stack_chk_fail": "the compiler's stack protector",
    "bcmp": "clang's stand-in for a memcmp whose result is only compared with 0",
    "ioctl": "the window's size (TIOCGWINSZ), which POSIX.1-2008 does not name",
    "flock": "another program's whole-file lock honoured at a store; POSIX.1-2008 names only "
    "fcntl's, which flock's do not conflict with on Linux, and every BSD and macOS has it",
}

# The POSIX.1-2008 headers; those that a system lacks are left out.
HEADERS = """aio.h arpa/inet.h assert.h complex.h cpio.h ctype.h dirent.h dlfcn.h errno.h
fcntl.h fenv.h float.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h inttypes.h
iso646.h langinfo.h libgen.h limits.h locale.h math.h monetary.h mqueue.h ndbm.h
net/if.h netdb.h netinet/in.h netinet/tcp.h nl_types.h poll.h pthread.h pwd.h
regex.h sched.h search.h semaphore.h setjmp.h signal.h spawn.h stdarg.h stdbool.h
stddef.h stdint.h stdio.h stdlib.h string.h strings.h stropts.h sys/ipc.h sys/mman.h
sys/msg.h sys/resource.h sys/select.h sys/sem.h sys/shm.h sys/socket.h sys/stat.h
sys/statvfs.h sys/time.h sys/times.h sys/types.h sys/uio.h sys/un.h sys/utsname.h
sys/wait.h syslog.h tar.h termios.h tgmath.h time.h trace.h ulimit.h unistd.h
utime.h utmpx.h wchar.h wctype.h wordexp.h""".split()

FORTIFIED = [re.compile(r"^__(\w+)_chk$"), re.compile(r"^__(\w+)_2$")]


def imported_functions(nm, program):
    lines = subprocess.run([nm, "-D", "--undefined-only", program], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    return sorted({line.split()[-1].split("@")[0] for line in lines if line.strip()})


def declared_in_strict_posix(compiler, names):
    """The names among names that the headers in strict POSIX mode do not declare."""
    source = ["#define _POSIX_C_SOURCE 200809L"]
    for header in HEADERS:
        source += [f"#if __has_include(<{header}>)", f"#include <{header}>", "#endif"]
    first_line = len(source) + 1
    source += [f"void uses_{index}(void) {{ (void){name}; }}" for index, name in enumerate(names)]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "imports.c")
        with open(path, "w") as file:
            file.write("\n".join(source) + "\n")
        result = subprocess.run([compiler, "-x", "c", "-std=c99", "-fsyntax-only", path],
                                capture_output=True, text=True)
    lines = {int(match.group(1)) for match in
             re.finditer(r"imports\.c:(\d+):\d+: error", result.stderr)}
    if result.returncode != 0 and not lines:
        sys.exit(f"the check of the headers did not compile:\n{result.stderr}")
    return [names[line - first_line] for line in sorted(lines)
            if 0 <= line - first_line < len(names)]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    nm, compiler, program = sys.argv[1:]
    imports = imported_functions(nm, program)
    if not imports:
        sys.exit(f"{program} imports nothing: it is not linked dynamically")
    asked = []
    for name in imports:
        # The C++ library's, where the program links it dynamically.
        if name in START_UP_AND_RUN_TIME or name.startswith("_Z"):
            continue
        fortified = [pattern.match(name) for pattern in FORTIFIED]
        base = next((match.group(1) for match in fortified if match), None)
        asked.append(base if base is not None else name)
    asked = sorted(set(asked))
    outside = declared_in_strict_posix(compiler, asked)
    if outside:
        print(f"{program} imports functions that POSIX.1-2008 does not name:")
        for name in outside:
            print("  " + name)
        sys.exit(1)
    print(f"{program}: {len(imports)} imports, {len(asked)} of them POSIX.1-2008 functions")


if __name__ == "__main__":
    main()
