// SPDX-License-Identifier: GPL-2.0-or-later
/* A termbox2 app for the bench's cost per pointer move, doing what dravedit
 * does on a move: a screen like the chooser's (the shaded background, a framed
 * list of the saves' descriptions, the selection), where the cell under the
 * mouse pointer shows in reverse video, drawn again and presented on every
 * mouse report. termbox2 itself comes from the anchors' folder. */
#define TB_IMPL
#include "termbox2.h"
#include <errno.h>
#include <stdio.h>
#include <string.h>

enum { listLeft = 9, listTop = 1, listWidth = 71, listHeight = 23, lastNumber = 999 };

static char lines[lastNumber][81];
static int found = 0, pointerX = -1, pointerY = -1;

static void draw(void) {
    for (int y = 0; y < 25; y++)
        for (int x = 0; x < 80; x++)
            tb_set_cell(x, y, 0x2591, TB_WHITE, TB_BLUE);
    int right = listLeft + listWidth - 1, bottom = listTop + listHeight - 1;
    tb_set_cell(listLeft, listTop, 0x250c, TB_BLACK, TB_WHITE);
    tb_set_cell(right, listTop, 0x2510, TB_BLACK, TB_WHITE);
    tb_set_cell(listLeft, bottom, 0x2514, TB_BLACK, TB_WHITE);
    tb_set_cell(right, bottom, 0x2518, TB_BLACK, TB_WHITE);
    for (int x = listLeft + 1; x < right; x++) {
        tb_set_cell(x, listTop, 0x2500, TB_BLACK, TB_WHITE);
        tb_set_cell(x, bottom, 0x2500, TB_BLACK, TB_WHITE);
    }
    for (int i = 0; i < listHeight - 2; i++) {
        int y = listTop + 1 + i;
        uintattr_t fg = i == 0 ? TB_WHITE : TB_BLACK, bg = i == 0 ? TB_BLACK : TB_WHITE;
        tb_set_cell(listLeft, y, 0x2502, TB_BLACK, TB_WHITE);
        for (int x = listLeft + 1; x < right; x++)
            tb_set_cell(x, y, ' ', fg, bg);
        if (i < found)
            tb_print(listLeft + 2, y, fg, bg, lines[i]);
        tb_set_cell(right, y, 0x2591, TB_BLACK, TB_WHITE);
    }
    struct tb_cell* cell;
    if (pointerX >= 0 && tb_get_cell(pointerX, pointerY, 1, &cell) == TB_OK)
        tb_set_cell(pointerX, pointerY, cell->ch, cell->bg, cell->fg);
    tb_present();
}

int main(void) {
    for (int number = 1; number <= lastNumber; number++) {
        char name[16];
        snprintf(name, sizeof name, "DRAV_%03d.SAV", number);
        FILE* file = fopen(name, "rb");
        if (file == NULL)
            break;
        memset(lines[found], 0, sizeof lines[found]);
        size_t count = fread(lines[found], 1, 80, file);
        fclose(file);
        if (count != 80)
            break;
        lines[found++][66] = 0;
    }
    tb_init();
    tb_set_input_mode(TB_INPUT_ESC | TB_INPUT_MOUSE);
    draw();
    struct tb_event event;
    for (;;) {
        int result = tb_poll_event(&event);
        if (result == TB_ERR_NO_EVENT || (result == TB_ERR_POLL && tb_last_errno() == EINTR))
            continue;
        if (result != TB_OK)
            break;
        if (event.type == TB_EVENT_KEY && (event.key == TB_KEY_ESC || event.ch == 'q'))
            break;
        if (event.type == TB_EVENT_MOUSE) {
            pointerX = event.x;
            pointerY = event.y;
            draw();
        }
    }
    tb_shutdown();
    return 0;
}
