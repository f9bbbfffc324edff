# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows target: dravedit.exe, a console program for 64-bit Windows made
# with Debian's mingw-w64 cross compiler and the windows backend:
#
#   cmake -S . -B build-windows --toolchain tools/windows/toolchain.cmake
#   cmake --build build-windows
#
# The program links the C and C++ run-time statically: it needs no DLL but
# Windows' own (KERNEL32.dll and msvcrt.dll). Its tests run it under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DRAV_WINDOWS ON CACHE BOOL "The Windows console build" FORCE)

set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One thread and no exceptions, as in the terminal program: none of the C++
# run-time's exception machinery or thread-safe statics is linked in.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti -fno-threadsafe-statics \
-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
