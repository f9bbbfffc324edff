#include "platform/process.h"

#include <cstdlib>

namespace platform {

void endProcess(int status) {
    exit(status);
}

} // namespace platform
