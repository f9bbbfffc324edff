// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The bodies of the fuzz targets, shared by the libFuzzer programs and by the
// test that replays the committed corpus and every input that once failed.

// The bytes are a saved-game file: its description goes through the chooser's
// list, its slots through the editor's list, the picker's opening point and a
// store that must give the file back unchanged.
void exerciseSavedGame(const uint8_t* data, size_t size);

// A few bytes of geometry and mouse steps, then any text at all: a selection
// list and a text panel built from it, drawn and worked with the mouse.
void exerciseLineListWidgets(const uint8_t* data, size_t size);

// Bytes from the terminal, read whole and in pieces: the same keystrokes, mouse
// reports and answers either way, and a pointer that stays on the screen.
void exerciseInputParser(const uint8_t* data, size_t size);

// A few bytes of the screen loop and its reads' cut, then steps of four bytes
// (what, its argument, a column, a row): keys, mouse presses, releases, motion,
// wheel turns, terminal strings, pastes, a lone escape, pauses. The whole
// terminal session on a pseudo-terminal, with time.
void exerciseTerminalSession(const uint8_t* data, size_t size);

// Called by a harness on a broken promise; each runner says what it means.
void harnessFailure(const char* what);
