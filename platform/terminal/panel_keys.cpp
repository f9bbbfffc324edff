// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard.h"
#include "platform/terminal/help_keys.h"

namespace platform {

// The terminal's own keys, which the session answers on every screen.
const char* backendKeysHelp() {
    return terminalPanelKeys;
}

} // namespace platform
