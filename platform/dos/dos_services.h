// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The MS-DOS services (interrupt 21h) and the real-mode addressing behind the
// C library and the platform operations. Pointers are 32-bit offsets from the
// data segment's base (unreal mode); DOS is given segment:offset pairs rebuilt
// from the linear address.
namespace dos {

struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};

// Set by the start-up code.
extern "C" uint16_t dosDataSegment;
extern "C" uint16_t dosProgramSegmentPrefix;
// Of the start-up code: puts back the interrupt vectors that the program took
// over, and DOS's Ctrl-C check as it was.
extern "C" void dosRestoreInterruptVectors();
// Set to 1 by the start-up code's handler when Ctrl-Break is pressed.
extern "C" volatile uint8_t dosBreakPressed;

uint32_t linearAddress(const void* pointer);
FarAddress farAddress(const void* pointer);
// A pointer to a linear address below 1 MB (display memory, the BIOS data area).
void* pointerToLinear(uint32_t linear);

constexpr uint8_t openForReading = 0;
constexpr uint8_t openForWriting = 1;
constexpr uint8_t openForUpdate = 2;

constexpr uint8_t attributeReadOnly = 0x01;
constexpr uint8_t attributeHidden = 0x02;
constexpr uint8_t attributeSystem = 0x04;
constexpr uint8_t attributeVolumeLabel = 0x08;
constexpr uint8_t attributeDirectory = 0x10;

constexpr int standardOutputHandle = 1;

// Each gives -1 on failure.
int openFile(const char* name, uint8_t mode); // AH=3Dh
int createFile(const char* name);             // AH=3Ch, attribute 0
int createNewFile(const char* name);          // AH=5Bh, attribute 0: fails where the name exists
int32_t readFile(int handle, void* buffer, uint32_t count);        // AH=3Fh
int32_t writeFile(int handle, const void* buffer, uint32_t count); // AH=40h
int32_t seekFile(int handle, int32_t offset, uint8_t origin);      // AH=42h
bool closeFile(int handle);                                        // AH=3Eh
bool commitFile(int handle);                                       // AH=68h
int getFileAttributes(const char* name);                           // AX=4300h
bool setFileAttributes(const char* name, uint8_t attributes);      // AX=4301h
bool deleteFile(const char* name);                                 // AH=41h
bool renameFile(const char* from, const char* to);                 // AH=56h: fails where to exists

// Drives are numbered from 0 for A:.
uint8_t currentDrive();          // AH=19h
void selectDrive(uint8_t drive); // AH=0Eh
// The drive's current directory without the drive and the first backslash,
// into 64 bytes of static data.
bool currentDirectory(uint8_t drive, char* directory); // AH=47h
bool changeDirectory(const char* path);                // AH=3Bh; a drive may lead

struct FoundFile {
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
// Directory search (AH=4Eh) for one name with the given attribute mask, over
// the program's own disk transfer area (AH=1Ah), never the one in the PSP.
bool findFirst(const char* pattern, uint16_t attributes, FoundFile& found);
bool findNext(FoundFile& found); // AH=4Fh

// What standard output wrote outside a message's own screen: a start-up
// check's message, or one that a widget writes as it ends the running program
// for lack of memory; the mode set of the end clears either from the display.
// The C library passes every write to standard output here; the backend keeps
// it from the start and again each time the program runs, stops while a
// message stands on its own screen (a key answers it there), and writes what
// it kept again below the exit screen at the end. What does not fit is not
// kept.
void keepOutput(const char* bytes, uint32_t count);
void startKeepingOutput();
void stopKeepingOutput();
void writeKeptOutputAgain();

// AX=4400h on the handle: the device information word, or -1.
int32_t deviceInformation(int handle);
// AX=3533h: ES:BX as segment * 65536 + offset.
uint32_t interruptVector(uint8_t number);
// AH=4Ch, after dosRestoreInterruptVectors.
[[noreturn]] void terminate(uint8_t status);

} // namespace dos
