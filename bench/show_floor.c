// SPDX-License-Identifier: GPL-2.0-or-later
/* The least a showing of one saved game can do: open DRAV_001.SAV, read
 * 120 bytes, its 80 of description and the 40 of the inventory at 617, and
 * print a line for the game and one for each of its 20 slots. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

enum { descriptionBytes = 80, inventoryOffset = 617, slots = 20 };

int main(void) {
    int file = open("DRAV_001.SAV", O_RDONLY);
    if (file < 0)
        return 1;
    char description[descriptionBytes + 1] = {0};
    uint8_t block[2 * slots];
    int read = pread(file, description, descriptionBytes, 0) == descriptionBytes &&
               pread(file, block, sizeof block, inventoryOffset) == sizeof block;
    close(file);
    if (!read)
        return 1;
    printf("# game 1: %s\n", description);
    for (int slot = 0; slot < slots; ++slot)
        printf("%d\t%d\n", slot + 1, (int16_t)(block[2 * slot] | block[2 * slot + 1] << 8));
    return fflush(stdout) != 0;
}
