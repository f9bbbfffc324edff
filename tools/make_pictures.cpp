// SPDX-License-Identifier: GPL-2.0-or-later
// Plays short mouse scenarios through the real screens on the scripted machine,
// in the current directory (a copy of the demo saves), and writes what the
// display shows after each screen as a 4000-byte dump: each cell its character
// code, then its attribute. The last scenario quits through the real main loop
// and the program's real end; the scripted machine then dumps the exit screen
// itself when SCRIPTED_DISPLAY_DUMP names a file. tools/make_pictures.py runs it.
#include "app/globals.h"
#include "app/main_loop.h"
#include "app/screens.h"
#include "gamedata/saved_game_files.h"
#include "platform/process.h"
#include "platform/scripted/scripted.h"

#include <cstdio>
#include <string>

namespace {

// Enough mouse reads for every widget of a screen's loop to read one.
constexpr uint32_t readsForEveryWidget = 12;

struct Place {
    int row;
    int column;
};

constexpr Place secondGame{4, 14};
constexpr Place quitEditor{9, 65};
constexpr Place answerYes{17, 37};
constexpr Place fourthSlot{6, 14};

void idle(const Place& at = {1, 1}) {
    scripted::queueMouseAtCell(at.row, at.column, 0, readsForEveryWidget);
}

void click(const Place& at) {
    idle(at);
    scripted::queueMouseAtCell(at.row, at.column, 1, readsForEveryWidget);
    scripted::queueMouseAtCell(at.row, at.column, 0);
}

template <typename F> void untilOutOfScript(F&& f) {
    try {
        f();
    } catch (const scripted::ScriptExhausted&) {
    }
}

void dump(const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        perror(path.c_str());
        platform::endProcess(1);
    }
    const Cell* cells = scripted::display();
    for (int i = 0; i < screenCells; ++i) {
        fputc(cells[i] & 0xFF, file);
        fputc(cells[i] >> 8, file);
    }
    fclose(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    std::string out = std::string(argv[1]) + "/";

    // The chooser with the second game selected.
    click(secondGame);
    idle(secondGame);
    untilOutOfScript([] { chooseSavedGame(); });
    dump(out + "chooser.bin");

    // The editor of the second game with its fourth slot selected.
    Inventory inventory;
    loadInventory(2, inventory);
    click(fourthSlot);
    idle(fourthSlot);
    untilOutOfScript([&] { editInventory(inventory); });
    dump(out + "editor.bin");

    // The picker, opened on that slot's item.
    untilOutOfScript([&] {
        idle();
        pickItem(inventory.slots[3]);
    });
    dump(out + "picker.bin");

    // The quit question over the chooser.
    click(quitEditor);
    idle({12, 70});
    untilOutOfScript([] { chooseSavedGame(); });
    dump(out + "quit_question.bin");

    // Yes, then the program's end as the real entry has it.
    click(quitEditor);
    click(answerYes);
    runMainLoop();
    platform::endProcess(1);
}
