// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Leads the user from the chooser to the editor and the picker and back;
// returns when the user has confirmed quitting.
void runMainLoop();
