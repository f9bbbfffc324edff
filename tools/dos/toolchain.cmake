# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS target: DRAVEDIT.EXE and the DOS test programs, a real-mode MS-DOS
# build made with the host's g++ in 16-bit mode, our own C library and the dos
# backend:
#
#   cmake -S . -B build-dos --toolchain tools/dos/toolchain.cmake
#   cmake --build build-dos
#
# -march=i386: later targets may emit cmov, which DOSBox does not run. The
# stringop and loop flags keep block moves out of the compiler's hands (its rep
# movs would use 16-bit SI, DI and CX). EBP stays the frame pointer, since an
# access through EBP goes through SS, whose limit stays 64 KB. Fatal warnings
# turn the assembler's note about an address cut to 16 bits into an error. Each
# program is linked by ld with platform/dos/linker.ld into a flat image, then
# wrapped in an MZ header (platform/dos/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(DRAV_DOS ON CACHE BOOL "The real-mode DOS build" FORCE)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(drav_dos_flags "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-omit-frame-pointer -mpreferred-stack-boundary=2 \
-ffunction-sections -fdata-sections -Wa,--fatal-warnings")
set(CMAKE_CXX_FLAGS_INIT "${drav_dos_flags} -mstringop-strategy=libcall \
-fno-tree-loop-distribute-patterns -nostdlib -fno-builtin -fno-exceptions -fno-rtti \
-fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "${drav_dos_flags}")
# Small code: the code segment holds at most 64 KB.
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "The build type; the DOS build is made for size")

# Our own C library's headers instead of the system's, and the compiler's own
# (stddef.h, stdarg.h) behind them.
execute_process(COMMAND g++ -print-file-name=include OUTPUT_VARIABLE drav_compiler_include
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/../../platform/dos/include
                                           ${drav_compiler_include})
string(APPEND CMAKE_CXX_FLAGS_INIT " -nostdinc")

set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 --gc-sections --no-check-sections <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
