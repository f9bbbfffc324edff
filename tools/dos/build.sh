#!/usr/bin/env bash
# Builds DRAVEDIT.EXE, the real-mode DOS program, from the same core sources as
# the native build, with the host g++ in 16-bit mode, our own C library and
# the dos backend; and the DOS test programs beside it.
#
#   tools/dos/build.sh [BUILD_DIR]      (default: build-dos/ in the tree)
#
# Puts DRAVEDIT.EXE and the test programs into BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-dos}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"

# -march=i386: later targets may emit cmov, which DOSBox does not run.
# The stringop and loop flags keep block moves out of the compiler's hands (its
# rep movs would use 16-bit SI, DI and CX); EBP stays the frame pointer, since an
# access through EBP goes through SS, whose limit stays 64 KB; fatal warnings turn the assembler's
# note about an address cut to 16 bits into an error.
cxxflags=(-m16 -march=i386 -Os -mstringop-strategy=libcall -fno-tree-loop-distribute-patterns
    -ffreestanding -nostdlib -fno-builtin -fno-pic -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-stack-protector -fno-asynchronous-unwind-tables
    -fno-omit-frame-pointer -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections
    -Wa,--fatal-warnings -std=c++17 -Wall -Wextra -Wconversion
    -nostdinc -isystem "$root/platform/dos/include" -isystem "$(g++ -print-file-name=include)"
    -I "$root")

libc=(platform/dos/startup.S platform/dos/dos_services.cpp platform/dos/libc/*.cpp)
backend_machine=(platform/dos/video_bios.cpp platform/dos/display_memory.cpp
    platform/dos/keyboard.cpp platform/dos/console.cpp platform/dos/process.cpp
    platform/dos/files.cpp)
backend_input=(platform/dos/mouse_driver.cpp platform/dos/timer.cpp)
core=()
for area in app display gamedata mouse widgets; do
    for source in "$area"/*.cpp; do
        [ "$source" = app/main.cpp ] || core+=("$source")
    done
done
gamedata=(gamedata/*.cpp)

objects_of() {
    local source
    for source in "$@"; do
        printf '%s\n' "$out/obj/${source%.*}.o"
    done
}

compile_all() {
    local failed=0 source object
    local -a pids=()
    for source in "$@"; do
        object="$out/obj/${source%.*}.o"
        mkdir -p "$(dirname "$object")"
        g++ "${cxxflags[@]}" -c "$source" -o "$object" &
        pids+=($!)
        if [ ${#pids[@]} -ge "$(nproc)" ]; then
            wait "${pids[0]}" || failed=1
            pids=("${pids[@]:1}")
        fi
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    return $failed
}

# link NAME SOURCE...: NAME.EXE from the objects of the sources.
link() {
    local name=$1
    shift
    local elf="$out/obj/$name.elf"
    mapfile -t objects < <(objects_of "$@")
    printf '%s\n' "${objects[@]}" | grep -v 'platform/dos/startup.o$' | xargs tools/dos/check_addressing.py
    ld -m elf_i386 --gc-sections --no-check-sections -T platform/dos/linker.ld \
        -Map "$out/obj/$name.map" -o "$elf" "${objects[@]}"
    objcopy -O binary "$elf" "$out/obj/$name.bin"
    symbol() { nm "$elf" | awk -v s="$1" '$3 == s { print "0x" $1 }'; }
    "$out/mz_header" "$out/obj/$name.bin" "$out/$name.EXE" "$(symbol __code_paragraphs)" \
        "$(symbol _start)" "$(symbol __stack_top)"
}

g++ -std=c++17 -O2 -Wall -Wextra -o "$out/mz_header" tools/dos/mz_header.cpp

dos_tests=(tests/dos/test_log.cpp tests/dos/command_tail.cpp tests/dos/libc_test.cpp tests/dos/save_files_test.cpp
    tests/dos/mouse_script.cpp tests/dos/scripted_input.cpp tests/dos/show_display.cpp tests/dos/key_test.cpp
    tests/dos/video_state_test.cpp tests/dos/clear_mouse_vector.cpp)
all_sources=("${libc[@]}" "${backend_machine[@]}" "${backend_input[@]}" "${core[@]}" app/main.cpp)
for source in "${dos_tests[@]}"; do
    [ -f "$source" ] && all_sources+=("$source")
done
compile_all "${all_sources[@]}"

if [ -f tests/dos/libc_test.cpp ]; then
    link LIBCTEST "${libc[@]}" "${backend_machine[@]}" platform/dos/timer.cpp tests/dos/test_log.cpp \
        tests/dos/libc_test.cpp
fi
if [ -f tests/dos/save_files_test.cpp ]; then
    link SAVETEST "${libc[@]}" "${backend_machine[@]}" "${gamedata[@]}" tests/dos/test_log.cpp \
        tests/dos/command_tail.cpp tests/dos/save_files_test.cpp
fi
if [ -f tests/dos/scripted_input.cpp ]; then
    # The real program with the mouse and the tick clock following a script.
    link SCRIPTED "${libc[@]}" "${backend_machine[@]}" "${core[@]}" app/main.cpp \
        tests/dos/test_log.cpp tests/dos/mouse_script.cpp tests/dos/scripted_input.cpp
fi
if [ -f tests/dos/show_display.cpp ]; then
    link SHOWDISP "${libc[@]}" "${backend_machine[@]}" tests/dos/command_tail.cpp \
        tests/dos/show_display.cpp
fi
if [ -f tests/dos/video_state_test.cpp ]; then
    link VIDEOTST "${libc[@]}" "${backend_machine[@]}" "${backend_input[@]}" display/*.cpp \
        mouse/*.cpp tests/dos/test_log.cpp tests/dos/video_state_test.cpp
fi
if [ -f tests/dos/clear_mouse_vector.cpp ]; then
    link NOMOUSE "${libc[@]}" tests/dos/clear_mouse_vector.cpp
fi
if [ -f tests/dos/key_test.cpp ]; then
    link KEYTEST "${libc[@]}" "${backend_machine[@]}" tests/dos/test_log.cpp tests/dos/key_test.cpp
fi
link DRAVEDIT "${libc[@]}" "${backend_machine[@]}" "${backend_input[@]}" "${core[@]}" app/main.cpp
ls -l "$out"/*.EXE | awk '{ print $5, $NF }'
