// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/console.h"
#include "platform/dos/dos_services.h"

namespace platform {

namespace {
// Reads DOS's information word for standard output: bit 7 marks a device, bits 0 and 1 the
// console; a failed call counts as no terminal.
constexpr int32_t isDevice = 0x80;
constexpr int32_t isConsoleInputOrOutput = 0x03;
} // namespace

bool standardOutputIsTerminal() {
    int32_t information = dos::deviceInformation(dos::standardOutputHandle);
    return information >= 0 && (information & isDevice) != 0 &&
           (information & isConsoleInputOrOutput) != 0;
}

} // namespace platform
