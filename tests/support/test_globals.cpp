// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/globals.h"

// Built at start-up, on the scripted machine's default.
namespace {
Screen screen;
Mouse mouse;
} // namespace
Screen& theScreen = screen;
Mouse& theMouse = mouse;
