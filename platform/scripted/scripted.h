// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/input_wait.h"
#include "platform/types.h"
#include <cstdint>
#include <string>
#include <vector>

// The scripted machine behind the platform layer, for tests: display memory in
// memory, a log of every BIOS, driver and DOS call in order, a mouse and a
// keyboard that follow a script, and a tick clock that only the script moves.
namespace scripted {

// Thrown by a mouse read or key read that finds the script used up, so that a
// screen's endless poll loop ends when the test has nothing more to say.
struct ScriptExhausted {};

// A fresh machine: colour VGA in mode 3, a mouse driver, display memory blank
// (spaces in 07h), no mouse steps, no keys, tick 0, an empty log.
void reset();

void setDisplayCode(uint8_t code);
void setVideoMode(uint8_t mode);
void setMouseInstalled(bool installed);
// false: the vector is set, but the driver's reset answers 0 (a stub, no driver).
void setMouseDriverAnswersReset(bool answers);
void setStandardOutputIsTerminal(bool terminal);

// The log, one line a call, e.g. "setCursorShape 2000" (values in hex).
const std::vector<std::string>& callLog();
void clearCallLog();

// The script of the user's hands: mouse steps and keystrokes, in the order the
// user makes them. Each mouse step is one pointer state that the next `reads` driver
// reads return; after each of those reads the clock advances `ticksPerRead`.
void queueMouse(uint16_t x, uint16_t y, uint16_t buttons, uint32_t reads = 1,
                uint32_t ticksPerRead = 0);
// The same with the pointer in the middle of a text cell (1-based).
void queueMouseAtCell(int row, int column, uint16_t buttons, uint32_t reads = 1,
                      uint32_t ticksPerRead = 0);
// Hold here with these buttons while the clock advances `ticks`, one a read.
void holdAtCell(int row, int column, uint16_t buttons, uint32_t ticks);
// A press and a release on one cell.
void clickCell(int row, int column, uint16_t buttons = 1);
// One turn of the wheel by `steps` notches (negative: up) with the pointer on
// a cell, reported in a single read; a driver without a wheel, or whose wheel
// was never enabled, reports no turn.
void turnWheelAtCell(int row, int column, int8_t steps);
size_t pendingMouseSteps();
uint32_t mouseReadCount();
void setMouseWheelPresent(bool present);
bool mouseWheelEnabled();

// A keystroke (scan code high, character low) typed once every step queued
// before it is used up. While it waits, mouse reads find the pointer as the
// last mouse step left it.
void typeKeystroke(uint16_t keystroke);
size_t pendingKeystrokes();

// Keys pressed after every queued step, in order, for the wait of a fatal
// message; an extended key is 0 followed by its code.
void queueKeys(const std::vector<uint8_t>& keys);
size_t pendingKeys();

// The program's waits for input, of either kind. A wait that a tick may end,
// made while a mouse step that moves the clock holds, advances the clock by
// one tick; any other returns at once, the script's next step being the input
// that ends it.
uint32_t inputWaits(platform::Wake wake);

void advanceTicks(uint32_t ticks);
uint32_t currentTick();

// What the display shows.
Cell* display();
Cell cellAt(int row, int column);
uint8_t characterAt(int row, int column);
uint8_t attributeAt(int row, int column);
// `length` characters from (row, column) on, as a string of their codes.
std::string textAt(int row, int column, int length);
// The same of the display as the last showDisplayMemoryNow found it.
std::string textShownNowAt(int row, int column, int length);

bool pointerShown();
// Hide-to-show spans in which display memory changed: the whole-screen copies.
uint32_t displayUpdates();
// Times display memory was found changed while the pointer was shown.
uint32_t displayWritesWhilePointerShown();
bool blinkingEnabled();
bool glyphSetLoaded(); // false after a mode set brings back the standard glyphs
const uint8_t* loadedGlyphs();
int cursorRow();    // 0-based, as given to the BIOS
int cursorColumn(); // 0-based
uint16_t cursorShape();

} // namespace scripted
