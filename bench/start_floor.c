// SPDX-License-Identifier: GPL-2.0-or-later
/* The least a start with saved games can do: read each one's description
 * (read_descriptions.h, with CHECKED too), then write one frame of 80x25
 * cells in colour showing the first of them, with the terminal in raw mode. */
#include "read_descriptions.h"

#include <string.h>
#include <termios.h>

enum { rows = 25, columns = 80 };
_Static_assert((int)columns <= (int)descriptionBytes, "a row shows one description");

static char descriptions[lastNumber][descriptionBytes];

int main(void) {
    struct termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    }
    int found = readDescriptions(descriptions);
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
