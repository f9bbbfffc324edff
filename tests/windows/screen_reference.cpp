// SPDX-License-Identifier: GPL-2.0-or-later
// The native side of the Windows screen tests: the real program on the
// scripted machine follows the steps (steps.h) that the console driver plays
// to dravedit.exe, and writes the display memory at each dump (DUMP01.BIN,
// ...) and at the end (END.BIN). Each dump comes from a run of its own from
// the start, in a fresh copy of the saved games, cut off at the dump; steps
// that only the console driver takes end the reference's part of the steps.
//
//   windows_screen_reference STEPS SAVES_DIR OUT_DIR
#include "app/main_loop.h"
#include "platform/process.h"
#include "platform/scripted/scripted.h"
#include "reference_run.h"
#include "steps.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Long enough a rest for every widget of a screen to draw itself.
constexpr uint32_t restReads = 30;
// The pointer where the driver's reset puts it, in the middle of the screen.
int pointerRow = screenRows / 2 + 1;
int pointerColumn = screenColumns / 2 + 1;

bool isDriverOnly(const Step& step) {
    return step.verb != "click" && step.verb != "right" && step.verb != "wheel" &&
           step.verb != "key" && step.verb != "dump" && step.verb != "resize" &&
           step.verb != "notice";
}

// The steps before `count` onto the script; false for a step it cannot take.
bool queueSteps(const std::vector<Step>& steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        if (step.verb == "click" || step.verb == "right") {
            pointerRow = step.number(0);
            pointerColumn = step.number(1);
            uint16_t button = step.verb == "click" ? 1 : 2;
            scripted::queueMouseAtCell(pointerRow, pointerColumn, 0, restReads);
            scripted::queueMouseAtCell(pointerRow, pointerColumn, button, restReads);
            scripted::queueMouseAtCell(pointerRow, pointerColumn, 0, 1);
        } else if (step.verb == "wheel") {
            pointerRow = step.number(0);
            pointerColumn = step.number(1);
            scripted::queueMouseAtCell(pointerRow, pointerColumn, 0, restReads);
            scripted::turnWheelAtCell(pointerRow, pointerColumn,
                                      static_cast<int8_t>(step.number(2)));
        } else if (step.verb == "key") {
            const NamedKey* key = keyNamed(step.word(0));
            if (key == nullptr)
                return false;
            scripted::typeKeystroke(key->keystroke);
        } else if (step.verb == "dump") {
            scripted::queueMouseAtCell(pointerRow, pointerColumn, 0, restReads);
        }
    }
    return true;
}

[[noreturn]] void runUntilCut(const std::vector<Step>& steps, size_t cut,
                              const std::string& dumpPath) {
    if (!queueSteps(steps, cut + 1))
        _exit(2);
    try {
        runMainLoop();
    } catch (const scripted::ScriptExhausted&) {
        reference::writeDisplay(dumpPath);
        _exit(0);
    }
    fprintf(stderr, "the program ended before the dump at step %zu\n", cut + 1);
    _exit(4);
}

[[noreturn]] void runToTheEnd(const std::vector<Step>& steps, size_t count,
                              const std::string& path) {
    if (!queueSteps(steps, count))
        _exit(2);
    // A rest while the last screen finishes.
    scripted::queueMouseAtCell(pointerRow, pointerColumn, 0, restReads);
    reference::writeDisplayAtEnd(path);
    try {
        runMainLoop();
    } catch (const scripted::ScriptExhausted&) {
        fprintf(stderr, "the steps ran out before the program ended\n");
        _exit(5);
    }
    platform::endProcess(1);
}

} // namespace

int main(int argc, char** argv) {
    std::string text;
    if (argc != 4 || !readWholeFile(argv[1], text)) {
        fprintf(stderr, "usage: %s STEPS SAVES_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    std::vector<Step> steps = parseSteps(text);
    size_t count = 0;
    while (count < steps.size() && !isDriverOnly(steps[count]))
        ++count;
    std::filesystem::path saves = std::filesystem::absolute(argv[2]);
    std::filesystem::path out = std::filesystem::absolute(argv[3]);
    int failures = 0;
    int dumps = 0;
    for (size_t i = 0; i < count; ++i) {
        if (steps[i].verb != "dump")
            continue;
        char name[32];
        snprintf(name, sizeof name, "DUMP%02d.BIN", ++dumps);
        std::string path = (out / name).string();
        failures += reference::inChild(saves, [&] { runUntilCut(steps, i, path); }) != 0;
    }
    // The exit screen is the same however the run ends: where a step of the
    // driver's alone comes first, it is that of a run that quits at once.
    bool signedOff = false;
    for (const Step& step : steps)
        signedOff = signedOff || step.verb == "signoff";
    bool quitAtOnce = signedOff && count < steps.size() && steps[count].verb != "end";
    if (quitAtOnce) {
        steps = parseSteps("key Escape\nkey y\n");
        count = steps.size();
    }
    if (count == steps.size() || steps[count].verb == "end" || signedOff) {
        std::string path = (out / "END.BIN").string();
        failures += reference::inChild(saves, [&] {
                        // Where no game is there, the fatal message's key.
                        if (quitAtOnce)
                            scripted::queueKeys({'x'});
                        runToTheEnd(steps, count, path);
                    }) != 1;
    }
    return failures == 0 ? 0 : 1;
}
