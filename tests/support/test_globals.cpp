// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/globals.h"

// Built at start-up like the product's, on the scripted machine's default.
Screen theScreen;
Mouse theMouse;
