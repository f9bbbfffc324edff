// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "display/screen.h"
#include "mouse/mouse.h"

// Built before the main loop, in this order, and destroyed at the program's end
// in the reverse order. References, so that a program may build them when it
// is ready: the product's main does, once it has read the command line.
extern Screen& theScreen;
extern Mouse& theMouse;
