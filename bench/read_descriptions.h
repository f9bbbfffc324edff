// SPDX-License-Identifier: GPL-2.0-or-later
/* What the floors read: DRAV_001.SAV, DRAV_002.SAV and on until one is
 * missing, the 80 bytes of each description. Built with CHECKED, they also
 * read the directory once and check each opened file to be an ordinary one,
 * as a program that finds names in any letter case and never reads a device
 * must. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

enum { descriptionBytes = 80, lastNumber = 999 };

/* The descriptions into descriptions[0] on; how many were read. */
static int readDescriptions(char (*descriptions)[descriptionBytes]) {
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
    return found;
}
