#include "platform/console.h"
#include "platform/display_memory.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/process.h"
#include "platform/terminal/terminal_session.h"
#include "platform/timer.h"
#include "platform/video_bios.h"

#include <cstdlib>
#include <unistd.h>

// The platform layer in a terminal. The BIOS, the display memory, the mouse
// driver and the keyboard are the terminal session's; the services that have
// no counterpart in a terminal only do what the program can see of them.
namespace platform {
namespace {

constexpr uint32_t mouseHandlerInstalled = 0xFFFF0000u;
constexpr uint8_t videoModeColourText = 3;

terminal::TerminalSession& session() {
    return terminal::TerminalSession::instance();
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
// Nothing blinks in a terminal; bright backgrounds are always there.
void setBlinking(bool) {}
// The terminal's rows are its own.
void select400ScanLines() {}
void setCursorPosition(uint8_t row, uint8_t column) {
    session().setCursorPosition(row, column);
}
// The terminal's cursor stays hidden while the program runs, whatever its shape.
void setCursorShape(uint16_t) {}

Cell* displayMemory() {
    return session().displayMemory();
}

uint32_t readMouseInterruptVector() {
    return session().mouseReportable() ? mouseHandlerInstalled : 0;
}
void resetMouseDriver() {
    session().resetMouse();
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
    return false;
}
// The terminal's pointer is the user's hand: the program cannot move or confine it.
void setMousePosition(uint16_t, uint16_t) {}
void setMouseHorizontalRange(uint16_t, uint16_t) {}
void setMouseVerticalRange(uint16_t, uint16_t) {}
void defineTextPointer(uint16_t, uint16_t) {}

uint32_t tickCount() {
    return session().tickCount();
}

void waitForNextTick() {
    uint32_t start = session().tickCount();
    while (session().tickCount() == start) {
    }
}

uint8_t readKeyWithoutEcho() {
    return session().readKey();
}
uint16_t readKeystrokeIfTyped() {
    return 0;
}
void discardTypedKeys() {}

bool standardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

void endProcess(int status) {
    exit(status);
}

} // namespace platform
