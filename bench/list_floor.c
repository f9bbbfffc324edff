// SPDX-License-Identifier: GPL-2.0-or-later
/* The least a listing of the saved games can do: read each one's description
 * (read_descriptions.h), and print one line for each, its number and
 * description. */
#include "read_descriptions.h"

static char descriptions[lastNumber][descriptionBytes];

int main(void) {
    int found = readDescriptions(descriptions);
    for (int index = 0; index < found; ++index)
        printf("%d\t%.*s\n", index + 1, descriptionBytes, descriptions[index]);
    return fflush(stdout) != 0;
}
