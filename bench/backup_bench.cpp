// SPDX-License-Identifier: GPL-2.0-or-later
// The backup of a large sparse save, as the first store of a run makes it:
//
//     bench_backup DIR [MIB]
//
// makes DIR/DRAV_001.SAV of MIB mebibytes (2048 by default), all of it a hole
// but the first 657 bytes and the last 4, stores one slot, and prints the
// store's wall-clock time, its processor time and the backup's allocated size.
// DIR should be on the file system whose figures are wanted.
#include "gamedata/saved_game_files.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

bool makeSparseSave(off_t size) {
    int fd = open("DRAV_001.SAV", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char head[inventoryOffset + inventoryBytes] = "A large sparse game";
    bool made = fd >= 0 && write(fd, head, sizeof head) == ssize_t(sizeof head) &&
                ftruncate(fd, size) == 0 && pwrite(fd, "tail", 4, size - 4) == 4;
    return close(fd) == 0 && made;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) {
        fputs("usage: bench_backup DIR [MIB]\n", stderr);
        return 2;
    }
    off_t mebibytes = argc > 2 ? atol(argv[2]) : 2048;
    unlink("DRAV_001.BAK");
    if (!makeSparseSave(mebibytes << 20)) {
        perror("DRAV_001.SAV");
        return 2;
    }
    Inventory inventory;
    loadInventory(1, inventory);
    inventory.slots[0] = 5;
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    timespec begun;
    clock_gettime(CLOCK_MONOTONIC, &begun);
    const char* failure = storeInventory(1, inventory);
    timespec ended;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    rusage after;
    getrusage(RUSAGE_SELF, &after);
    struct stat backup {};
    stat("DRAV_001.BAK", &backup);
    printf("%lld MiB sparse save: %s; wall %.3f s, user %.3f s, system %.3f s; backup %lld KiB "
           "allocated\n",
           static_cast<long long>(mebibytes), failure == nullptr ? "stored" : failure,
           double(ended.tv_sec - begun.tv_sec) + double(ended.tv_nsec - begun.tv_nsec) / 1e9,
           seconds(after.ru_utime) - seconds(before.ru_utime),
           seconds(after.ru_stime) - seconds(before.ru_stime),
           static_cast<long long>(backup.st_blocks) / 2);
    unlink("DRAV_001.SAV");
    unlink("DRAV_001.BAK");
    return failure == nullptr ? 0 : 1;
}
