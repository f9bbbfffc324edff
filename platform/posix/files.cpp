#include "platform/files.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A dot file is the Unix form of a hidden file.
bool isOrdinaryVisibleFile(const char* name) {
    struct stat status;
    return name[0] != '.' && stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

bool copyName(const char* name, char* foundName, size_t foundNameSize) {
    size_t length = strlen(name);
    if (length + 1 > foundNameSize)
        return false;
    memcpy(foundName, name, length + 1);
    return true;
}

} // namespace

bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize) {
    if (strchr(name, '/') != nullptr)
        return false;
    if (isOrdinaryVisibleFile(name))
        return copyName(name, foundName, foundNameSize);
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return false;
    // Of several names that differ only in case, the first in byte order counts,
    // whatever order the directory lists them in.
    char best[256] = "";
    while (const dirent* entry = readdir(directory)) {
        if (strcasecmp(entry->d_name, name) == 0 && isOrdinaryVisibleFile(entry->d_name) &&
            (best[0] == '\0' || strcmp(entry->d_name, best) < 0))
            copyName(entry->d_name, best, sizeof best);
    }
    closedir(directory);
    return best[0] != '\0' && copyName(best, foundName, foundNameSize);
}

bool commitFile(FILE* file) {
    if (fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

} // namespace platform
