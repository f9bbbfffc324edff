// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/console.h"
#include "platform/display_memory.h"
#include "platform/input_wait.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/video_bios.h"
#include "platform/windows/console_session.h"
#include "platform/windows/control_handler.h"

#include <cstdlib>
#include <new>

// The platform layer in a Windows console. The BIOS, the display memory, the
// mouse driver and the keyboard are the console session's; the services that
// have no counterpart in a console only do what the program can see of them.
namespace platform {
namespace {

constexpr uint32_t mouseHandlerInstalled = 0xFFFF0000u;
constexpr uint8_t videoModeColourText = 3;

void giveBackAtExit();

windows::ConsoleSession* sessionStarted = nullptr;

// Started by the first call, from the constructors of the program's globals,
// in room of its own: nothing of the platform allocates.
windows::ConsoleSession& session() {
    if (sessionStarted == nullptr) {
        alignas(
            windows::ConsoleSession) static unsigned char storage[sizeof(windows::ConsoleSession)];
        windows::installControlHandler();
        sessionStarted = new (storage) windows::ConsoleSession();
        // Registered before the Screen is built, so it runs after the Screen's
        // destructor has given the console back: it finds nothing to do then.
        atexit(giveBackAtExit);
    }
    return *sessionStarted;
}

void giveBackAtExit() {
    session().giveBackAtExit();
}

} // namespace

void enterPhase(ProgramPhase phase) {
    session().enterPhase(phase);
}

uint8_t readDisplayCombination() {
    return session().readDisplayCombination();
}
uint8_t readVideoMode() {
    return videoModeColourText;
}
void setTextMode3() {
    session().setTextMode3();
}
void loadGlyphSet(const uint8_t*) {
    session().loadGlyphSet();
}
// Nothing blinks in a console; bright backgrounds are always there.
void setBlinking(bool) {}
// The console's rows are its own.
void select400ScanLines() {}
void setCursorPosition(uint8_t row, uint8_t column) {
    session().setCursorPosition(row, column);
}
// The console's cursor stays hidden while the program runs, whatever its shape.
void setCursorShape(uint16_t) {}

Cell* displayMemory() {
    return session().displayMemory();
}
void showDisplayMemoryNow() {
    session().showFrameNow();
}

// A console always reports its mouse; the program works by the keys as well.
uint32_t readMouseInterruptVector() {
    return mouseHandlerInstalled;
}
bool resetMouseDriver() {
    session().resetMouse();
    return true;
}
void showMousePointer() {
    session().showPointer();
}
void hideMousePointer() {
    session().hidePointer();
}
MouseReading readMousePositionAndButtons() {
    return session().readMouse();
}
bool enableMouseWheel() {
    return session().enableMouseWheel();
}
// The console's pointer is the user's hand: the program cannot move or confine it.
void setMousePosition(uint16_t, uint16_t) {}
void setMouseHorizontalRange(uint16_t, uint16_t) {}
void setMouseVerticalRange(uint16_t, uint16_t) {}
void defineTextPointer(uint16_t, uint16_t) {}

uint32_t tickCount() {
    return session().tickCount();
}

void waitForNextTick() {
    session().waitForNextTick();
}

void waitForInput(Wake wake) {
    session().waitForInput(wake == Wake::onInputOrTick);
}

uint8_t readKeyWithoutEcho() {
    return session().readKey();
}
uint16_t readKeystrokeIfTyped() {
    return session().readKeystrokeIfTyped();
}
void discardTypedKeys() {
    session().discardTypedKeys();
}
// The console answers no key of its own on the program's screens.
const char* backendKeysHelp() {
    return "";
}

bool standardOutputIsTerminal() {
    session();
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void endProcess(int status) {
    exit(status);
}

} // namespace platform
