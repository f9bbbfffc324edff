// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver and the tick clock of the DOS build replaced by a script
// (SCRIPT.TXT), so that a run of the real program on the real video BIOS and
// display memory can be repeated exactly and compared with the native scripted
// machine. Before each step marked for it, the display memory is written to
// DUMP01.BIN, DUMP02.BIN and so on. Running out of script logs EXHAUSTED and
// ends the program with status 5.
#include "mouse_script.h"
#include "platform/display_memory.h"
#include "platform/input_wait.h"
#include "platform/mouse_driver.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "test_log.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Script {
    MouseScriptStep* steps = nullptr;
    int count = 0;
    int next = 0;
    uint32_t readsLeft = 0;
    uint32_t tick = 0;
    int dumps = 0;
    platform::MouseReading last{0, 0, 0};
};

Script script;

[[noreturn]] void giveUp(const char* why) {
    logLine(why);
    exit(5);
}

// The steps take no more memory than their lines need, and the text goes
// before the program's own blocks are made, so that a run in little memory
// measures the program rather than its script.
void load() {
    FILE* file = fopen("SCRIPT.TXT", "rb");
    if (file == nullptr)
        giveUp("NO SCRIPT");
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    auto* text = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    if (text == nullptr)
        giveUp("NO MEMORY FOR THE SCRIPT");
    text[fread(text, 1, static_cast<size_t>(size), file)] = '\0';
    fclose(file);
    int lines = 1;
    for (const char* c = text; *c != '\0'; ++c)
        lines += *c == '\n';
    script.steps =
        static_cast<MouseScriptStep*>(malloc(static_cast<size_t>(lines) * sizeof(MouseScriptStep)));
    if (script.steps == nullptr)
        giveUp("NO MEMORY FOR THE SCRIPT");
    script.count = parseMouseScript(text, script.steps, lines);
    free(text);
    if (script.count < 0)
        giveUp("BAD SCRIPT");
}

void dumpDisplay() {
    char name[16];
    snprintf(name, sizeof name, "DUMP%02d.BIN", ++script.dumps);
    FILE* file = fopen(name, "wb");
    if (file == nullptr)
        giveUp("CANNOT DUMP");
    fwrite(platform::displayMemory(), 1, screenBytes, file);
    fclose(file);
}

} // namespace

namespace platform {

uint32_t readMouseInterruptVector() {
    load();
    return 0xC8001234u;
}

bool resetMouseDriver() {
    return true;
}
void showMousePointer() {}
void hideMousePointer() {}

MouseReading readMousePositionAndButtons() {
    if (script.readsLeft == 0) {
        if (script.next == script.count)
            giveUp("EXHAUSTED");
        const MouseScriptStep& step = script.steps[script.next];
        if (step.dumpBefore)
            dumpDisplay();
        script.readsLeft = step.reads;
        script.last = {step.buttons, step.x, step.y};
    }
    script.tick += script.steps[script.next].ticksPerRead;
    if (--script.readsLeft == 0)
        ++script.next;
    return script.last;
}

bool enableMouseWheel() {
    return false;
}

void setMousePosition(uint16_t, uint16_t) {}
void setMouseHorizontalRange(uint16_t, uint16_t) {}
void setMouseVerticalRange(uint16_t, uint16_t) {}
void defineTextPointer(uint16_t, uint16_t) {}

uint32_t tickCount() {
    return script.tick;
}

void waitForNextTick() {
    ++script.tick;
}

// As the scripted machine of the native tests waits: a tick while the step
// being held moves the clock, else at once.
void waitForInput(Wake wake) {
    if (wake == Wake::onInputOrTick && script.readsLeft > 0 &&
        script.steps[script.next].ticksPerRead > 0)
        ++script.tick;
}

} // namespace platform

// The scripted program takes no command line: its script is SCRIPT.TXT.
void platform::readCommandLine(int, char**) {}
