// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The text after the program's name on its command line (PSP offset 81h),
// without leading blanks; empty when there is none.
const char* commandTail();
