// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "app/globals.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"

// What every screen draws first, under its widgets: the light shade over the
// whole screen.
inline void drawBackground() {
    theScreen.fillCells(glyphLightShade, screenCells, 1, 1, attrWhiteOnLightBlue);
}
