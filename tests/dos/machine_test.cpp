// SPDX-License-Identifier: GPL-2.0-or-later
// What the start-up code takes over from the machine, tried by raising the
// interrupts as the BIOS, DOS and the processor would:
//   INT 1Bh (the BIOS on Ctrl-Break), INT 23h (DOS on Ctrl-C), INT 24h (DOS on
//   a disk error), INT 0Dh (the processor on a segment limit fault, or IRQ 5).
// With the argument VECTORS it only logs the interrupt vectors and DOS's
// Ctrl-C check as they were before it started, and with VECTORS ON it turns
// the check on afterwards, so that the script can compare them around another
// program.
#include "command_tail.h"
#include "platform/dos/dos_services.h"
#include "platform/keyboard.h"
#include "test_log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t biosDataSegment = 0x40;
constexpr uint16_t biosBreakMark = 0x71;
constexpr uint8_t breakMarkBit = 0x80;

uint8_t readBiosBreakMark() {
    uint8_t mark;
    __asm__ volatile("pushw %%fs\n\t"
                     "movw %w[segment], %%fs\n\t"
                     "movb %%fs:(%[offset]), %[mark]\n\t"
                     "popw %%fs"
                     : [mark] "=q"(mark)
                     : [segment] "r"(biosDataSegment), [offset] "b"(biosBreakMark)
                     : "memory");
    return mark;
}

void setBiosBreakMark() {
    __asm__ volatile(
        "pushw %%fs\n\t"
        "movw %w[segment], %%fs\n\t"
        "orb %[bit], %%fs:(%[offset])\n\t"
        "popw %%fs"
        :
        : [segment] "r"(biosDataSegment), [offset] "b"(biosBreakMark), [bit] "i"(breakMarkBit)
        : "memory", "cc");
}

// As the BIOS does on Ctrl-Break: the mark in its data area, then INT 1Bh.
void pressCtrlBreak() {
    setBiosBreakMark();
    __asm__ volatile("int $0x1B" : : : "memory");
}

uint8_t dosBreakCheck() {
    uint16_t ax = 0x3300;
    uint16_t dx = 0;
    __asm__ volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "memory", "cc");
    return static_cast<uint8_t>(dx & 0xFF);
}

void setDosBreakCheck(uint8_t on) {
    uint16_t ax = 0x3301;
    uint16_t dx = on;
    __asm__ volatile("int $0x21" : "+a"(ax), "+d"(dx) : : "memory", "cc");
}

void checkCtrlBreak() {
    pressCtrlBreak();
    check((readBiosBreakMark() & breakMarkBit) == 0,
          "Ctrl-Break: the BIOS mark is taken away, so that no batch file stops after the program");
    uint8_t first = platform::readKeyWithoutEcho();
    uint8_t second = platform::readKeyWithoutEcho();
    check(first == 0 && second == 0, "Ctrl-Break counts as a key at the wait, as 0 and 0");
    pressCtrlBreak();
    platform::discardTypedKeys();
    check(platform::readKeystrokeIfTyped() == 0 && dos::dosBreakPressed == 0,
          "Ctrl-Break before the keys are discarded is discarded too");
}

// As DOS does on a disk error it cannot mend, Fail allowed: the answer in AL.
void checkDiskError() {
    uint16_t ax = 0x1A00; // a write to drive A:
    uint16_t di = 0x0002; // drive not ready
    __asm__ volatile("pushl %%ebp\n\t"
                     "int $0x24\n\t"
                     "popl %%ebp"
                     : "+a"(ax), "+D"(di)
                     :
                     : "ebx", "ecx", "edx", "esi", "memory", "cc");
    check((ax & 0xFF) == 3,
          "a disk error where Fail is allowed fails at once, with no question put");
}

void checkCtrlC() {
    __asm__ volatile("int $0x23" : : : "memory");
    check(true, "INT 23h (Ctrl-C seen by DOS) returns to the program");
    check(dosBreakCheck() == 0, "DOS looks for Ctrl-C only at console input and output");
}

struct Machine {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    uint16_t es, fs, gs, unused;
    uint32_t flags;
};

// INT 0Dh raised by software looks to the handler like a fault (IRQ 5 is not
// in service): it loads the 4 GB limits again and must give back every
// register, every segment register and the flags as they were.
void checkLimitFaultHandler() {
    Machine before{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                   0x77777777, 0x0040,     0xB800,     0xA000,     0,          0};
    Machine after{};
    __asm__ volatile("pushal\n\t"
                     "pushw %%es\n\t"
                     "pushw %%fs\n\t"
                     "pushw %%gs\n\t"
                     "pushl %%esi\n\t"
                     "pushl %%edi\n\t"
                     "movw 28(%%esi), %%es\n\t"
                     "movw 30(%%esi), %%fs\n\t"
                     "movw 32(%%esi), %%gs\n\t"
                     "movl 0(%%esi), %%eax\n\t"
                     "movl 4(%%esi), %%ebx\n\t"
                     "movl 8(%%esi), %%ecx\n\t"
                     "movl 12(%%esi), %%edx\n\t"
                     "movl 24(%%esi), %%ebp\n\t"
                     "movl 20(%%esi), %%edi\n\t"
                     "movl 16(%%esi), %%esi\n\t"
                     "stc\n\t"
                     "pushfl\n\t"
                     "int $0x0D\n\t"
                     "pushfl\n\t"
                     "pushl %%esi\n\t"
                     "movl 12(%%esp), %%esi\n\t"
                     "movl %%eax, 0(%%esi)\n\t"
                     "movl %%ebx, 4(%%esi)\n\t"
                     "movl %%ecx, 8(%%esi)\n\t"
                     "movl %%edx, 12(%%esi)\n\t"
                     "popl 16(%%esi)\n\t"
                     "movl %%edi, 20(%%esi)\n\t"
                     "movl %%ebp, 24(%%esi)\n\t"
                     "movw %%es, 28(%%esi)\n\t"
                     "movw %%fs, 30(%%esi)\n\t"
                     "movw %%gs, 32(%%esi)\n\t"
                     "popl 36(%%esi)\n\t"
                     "popl %%eax\n\t"
                     "popl %%edi\n\t"
                     "popl %%esi\n\t"
                     "movl %%eax, 36(%%esi)\n\t"
                     "popw %%gs\n\t"
                     "popw %%fs\n\t"
                     "popw %%es\n\t"
                     "popal"
                     :
                     : "S"(&before), "D"(&after)
                     : "memory", "cc");
    check(memcmp(&before, &after, offsetof(Machine, flags)) == 0,
          "INT 0Dh: every register and segment register comes back as it was");
    check(before.flags == after.flags, "INT 0Dh: the flags come back as they were");

    uint32_t vector = dos::interruptVector(0x0D);
    uint16_t codeSegment;
    __asm__ volatile("movw %%cs, %0" : "=r"(codeSegment));
    check(vector >> 16 == codeSegment, "INT 0Dh leads to the program's own handler");

    constexpr size_t blockBytes = 70000;
    auto* block = static_cast<uint8_t*>(malloc(blockBytes));
    bool reached = block != nullptr;
    if (reached) {
        block[blockBytes - 1] = 0x5A;
        reached =
            block[blockBytes - 1] == 0x5A &&
            dos::linearAddress(block + blockBytes - 1) - dos::linearAddress(nullptr) >= 0x10000;
    }
    check(reached, "the heap above the first 64 KB is reached after the handler ran");
    free(block);
}

void logVectors() {
    dos::dosRestoreInterruptVectors();
    char line[80];
    snprintf(line, sizeof line, "VECTORS %08lX %08lX %08lX %08lX BREAK %u",
             static_cast<unsigned long>(dos::interruptVector(0x0D)),
             static_cast<unsigned long>(dos::interruptVector(0x1B)),
             static_cast<unsigned long>(dos::interruptVector(0x23)),
             static_cast<unsigned long>(dos::interruptVector(0x24)), dosBreakCheck());
    logLine(line);
}

} // namespace

int main() {
    const char* tail = commandTail();
    if (strncmp(tail, "VECTORS", 7) == 0) {
        logVectors();
        if (strcmp(tail, "VECTORS ON") == 0)
            setDosBreakCheck(1);
        // Straight to DOS: the ordinary end would put the check back as it was.
        __asm__ volatile("int $0x21" : : "a"(0x4C00) : "memory");
    }
    logLine("START MACHINE");
    checkCtrlBreak();
    checkCtrlC();
    checkDiskError();
    checkLimitFaultHandler();
    return finishChecks("MACHINE");
}
