// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "display/screen.h"
#include "mouse/mouse.h"

// Built before the main loop, in this order, and destroyed at the program's end
// in the reverse order.
extern Screen theScreen;
extern Mouse theMouse;
