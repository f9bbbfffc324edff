// SPDX-License-Identifier: GPL-2.0-or-later
// The native side of the DOS faithfulness test: the real program on the
// scripted machine, following the same mouse script as the DOS run, writes
// the display memory where that run dumps it (DUMP01.BIN, ...), and at the end
// (END.BIN). Each dump comes from a run of its own from the start, in a fresh
// copy of the saved games, that stops where the script is cut off before the
// marked step.
//
//   dos_faithfulness_reference SCRIPT SAVES_DIR OUT_DIR
#include "app/main_loop.h"
#include "mouse_script.h"
#include "platform/process.h"
#include "platform/scripted/scripted.h"
#include "reference_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void queueSteps(const std::vector<MouseScriptStep>& steps, size_t count) {
    for (size_t i = 0; i < count; ++i)
        scripted::queueMouse(steps[i].x, steps[i].y, steps[i].buttons, steps[i].reads,
                             steps[i].ticksPerRead);
}

// In a child process: the run up to the cut, then the display written out.
[[noreturn]] void runUntilCut(const std::vector<MouseScriptStep>& steps, size_t cut,
                              const std::string& dumpPath) {
    queueSteps(steps, cut);
    try {
        runMainLoop();
    } catch (const scripted::ScriptExhausted&) {
        reference::writeDisplay(dumpPath);
        _exit(0);
    }
    fprintf(stderr, "the program ended before the dump at step %zu\n", cut);
    _exit(4);
}

[[noreturn]] void runToTheEnd(const std::vector<MouseScriptStep>& steps, const std::string& path) {
    queueSteps(steps, steps.size());
    reference::writeDisplayAtEnd(path);
    try {
        runMainLoop();
    } catch (const scripted::ScriptExhausted&) {
        fprintf(stderr, "the script ran out before the program ended\n");
        _exit(5);
    }
    platform::endProcess(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s SCRIPT SAVES_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<MouseScriptStep> steps(4096);
    int count = parseMouseScript(text.str().c_str(), steps.data(), static_cast<int>(steps.size()));
    if (!in || count < 0) {
        fprintf(stderr, "%s: not a mouse script\n", argv[1]);
        return 2;
    }
    steps.resize(static_cast<size_t>(count));
    std::filesystem::path saves = std::filesystem::absolute(argv[2]);
    std::filesystem::path out = std::filesystem::absolute(argv[3]);

    int failures = 0;
    int dumps = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].dumpBefore)
            continue;
        char name[32];
        snprintf(name, sizeof name, "DUMP%02d.BIN", ++dumps);
        std::string path = (out / name).string();
        failures += reference::inChild(saves, [&] { runUntilCut(steps, i, path); }) != 0;
    }
    std::string path = (out / "END.BIN").string();
    failures += reference::inChild(saves, [&] { runToTheEnd(steps, path); }) != 1;
    return failures == 0 ? 0 : 1;
}
