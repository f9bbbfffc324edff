#include "platform/files.h"
#include "platform/dos/dos_services.h"

#include <cstring>

namespace platform {

namespace {
constexpr uint8_t notOrdinary = dos::attributeDirectory | dos::attributeHidden |
                                dos::attributeSystem | dos::attributeVolumeLabel;
} // namespace

// Attribute 0 asks DOS for ordinary files only; the attributes found are
// checked all the same, since some file systems answer with a directory too.
// DOS compares names without regard to case and gives the name as stored.
bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize) {
    if (strpbrk(name, "*?\\/:") != nullptr)
        return false;
    dos::FoundFile found;
    if (!dos::findFirst(name, 0, found) || (found.attributes & notOrdinary) != 0)
        return false;
    size_t length = strlen(found.name);
    if (length + 1 > foundNameSize)
        return false;
    memcpy(foundName, found.name, length + 1);
    return true;
}

bool commitFile(FILE* file) {
    if (fflush(file) != 0)
        return false;
    return dos::commitFile(fileno(file));
}

} // namespace platform
