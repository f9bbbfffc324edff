// SPDX-License-Identifier: GPL-2.0-or-later
/* The quickest answer a program on a terminal can give: every byte read goes
 * straight back, with the terminal in raw mode as the editor sets it. Ends on
 * "q" or at the end of input. */
#include <termios.h>
#include <unistd.h>

int main(void) {
    struct termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    }
    char bytes[256];
    for (;;) {
        ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0 || bytes[0] == 'q')
            return 0;
        if (write(STDOUT_FILENO, bytes, (size_t)count) != count)
            return 1;
    }
}
