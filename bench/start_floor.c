// SPDX-License-Identifier: GPL-2.0-or-later
/* The least a start with saved games can do: open DRAV_001.SAV, DRAV_002.SAV
 * and on until one is missing, read the 80 bytes of each description, then
 * write one frame of 80x25 cells in colour showing the first of them, with
 * the terminal in raw mode. Built with CHECKED, it also reads the directory
 * once and checks each opened file to be an ordinary one, as a start that
 * finds names in any letter case and never reads a device must. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

enum { rows = 25, columns = 80, descriptionBytes = 80, lastNumber = 999 };
_Static_assert(columns <= descriptionBytes, "a row shows one description");

static char descriptions[lastNumber][descriptionBytes];

int main(void) {
    struct termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    }
#ifdef CHECKED
    DIR* directory = opendir(".");
    while (directory != NULL && readdir(directory) != NULL)
        continue;
    if (directory != NULL)
        closedir(directory);
#endif
    int found = 0;
    for (int number = 1; number <= lastNumber; ++number) {
        char name[16];
        snprintf(name, sizeof name, "DRAV_%03d.SAV", number);
        int file = open(name, O_RDONLY);
        if (file < 0)
            break;
#ifdef CHECKED
        struct stat status;
        if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(file);
            break;
        }
#endif
        ssize_t count = read(file, descriptions[found], descriptionBytes);
        close(file);
        if (count != descriptionBytes)
            break;
        ++found;
    }
    static char frame[rows * (columns * 3 + 16)];
    size_t length = 0;
    for (int row = 0; row < rows; ++row) {
        length += (size_t)snprintf(frame + length, sizeof frame - length, "\x1b[%d;1H\x1b[%dm",
                                   row + 1, row < found ? 44 : 40);
        for (int column = 0; column < columns; ++column) {
            char glyph = row < found ? descriptions[row][column] : ' ';
            frame[length++] = glyph >= ' ' && glyph < 0x7F ? glyph : ' ';
        }
    }
    if (write(STDOUT_FILENO, frame, length) != (ssize_t)length)
        return 1;
    char answer;
    return read(STDIN_FILENO, &answer, 1) < 0;
}
