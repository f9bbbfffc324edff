#include "platform/keyboard.h"
#include "platform/dos/dos_services.h"

namespace platform {

uint8_t readKeyWithoutEcho() {
    return dos::readKey();
}

} // namespace platform
