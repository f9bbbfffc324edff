// SPDX-License-Identifier: GPL-2.0-or-later
/* The least a listing of the saved games can do: open DRAV_001.SAV,
 * DRAV_002.SAV and on until one is missing, read the 80 bytes of each
 * description, and print one line for each, its number and description.
 * Built with CHECKED, it also reads the directory once and checks each opened
 * file to be an ordinary one, as a listing that finds names in any letter
 * case and never reads a device must. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

enum { descriptionBytes = 80, lastNumber = 999 };

int main(void) {
#ifdef CHECKED
    DIR* directory = opendir(".");
    while (directory != NULL && readdir(directory) != NULL)
        continue;
    if (directory != NULL)
        closedir(directory);
#endif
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
        char description[descriptionBytes + 1] = {0};
        ssize_t count = read(file, description, descriptionBytes);
        close(file);
        if (count != descriptionBytes)
            break;
        printf("%d\t%s\n", number, description);
    }
    return fflush(stdout) != 0;
}
