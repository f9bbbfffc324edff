// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/exit_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// What one run of the program left behind, gathered by runFlow after the process has ended: its
// status, its standard output, the platform calls in order and the final display memory.
struct FlowRun {
    // -1 lies outside the 0 to 255 a process can return, so it marks a run that did not exit
    // normally.
    int exitStatus = -1;
    std::string output;
    Log log;
    std::string display;
};

// A file that was never written reads as empty, so a run that died early shows up as a difference
// in the comparisons.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each newline closes a line, and text after the last one is dropped: "a\nb" gives only "a".
Log splitLines(const std::string& text) {
    Log lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Runs the real entry on the scripted machine, configured through the
// environment, with standard output captured.
FlowRun runFlow(const std::vector<std::string>& environment) {
    // An array, not a pointer to a literal, because mkdtemp writes the name into it.
    char directory[] = "/tmp/flowXXXXXX";
    EXPECT_NE(mkdtemp(directory), nullptr);
    std::string dir = directory;
    std::string logPath = dir + "/log", dumpPath = dir + "/display", outPath = dir + "/out";

    pid_t child = fork();
    if (child == 0) {
        // Each setting is a whole NAME=value string. putenv keeps the pointer it is given, hence
        // the copy.
        for (const std::string& setting : environment)
            putenv(strdup(setting.c_str()));
        // Set after the case's own settings and overwriting them, so the output always lands where
        // it is read below.
        setenv("SCRIPTED_LOG", logPath.c_str(), 1);
        setenv("SCRIPTED_DISPLAY_DUMP", dumpPath.c_str(), 1);
        if (freopen(outPath.c_str(), "w", stdout) == nullptr)
            _exit(126);
        // A new program image builds its globals afresh under this environment, and inherits the
        // redirected output.
        execl(FLOW_RUNNER, FLOW_RUNNER, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffers copied from the
        // test process, and 127 cannot pass for the expected 1.
        _exit(127);
    }
    int status = 0;
    // The files are read only after the child has ended, when nothing more can be added to them.
    waitpid(child, &status, 0);

    FlowRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = readWhole(outPath);
    run.log = splitLines(readWhole(logPath));
    run.display = readWhole(dumpPath);
    for (const std::string& path : {logPath, dumpPath, outPath})
        unlink(path.c_str());
    rmdir(directory);
    return run;
}

// The left side is taken by value, so the shared sequences below stay unchanged when they are
// joined.
Log operator+(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first two calls only ask about the display; the NoVga case turns back after them, before the
// start-up sets a mode. These constants are initialized in the order written, so a sequence must
// stand below the ones it is joined from.
const Log screenStartUp = {"readVideoMode",      "readDisplayCombination", "setTextMode3",
                           "loadGlyphSet",       "setBlinking 0",          "setCursorPosition 0 0",
                           "setCursorShape 2000"};
const Log mouseStartUp = {"readMouseInterruptVector", "resetMouseDriver", "showMousePointer"};
// The entry tells the machine once both objects are built.
const Log startUp = screenStartUp + mouseStartUp + Log{"enterPhase running"};
const Log screenShutDown = {"setBlinking 1",          "select400ScanLines",  "setTextMode3",
                            "setCursorPosition 20 0", "setCursorShape 0607", "enterPhase ending"};
// The pointer is hidden while the screen is cleared and shown again afterwards.
const Log clearForMessage = {"hideMousePointer", "setCursorPosition 0 0", "setCursorShape 2000",
                             "showMousePointer"};
const Log fatalMessage = clearForMessage + Log{"enterPhase showingMessage", "discardTypedKeys"};
const std::string pressAKey = "\nPress a key...\n";

// One way to end the program: the settings that bring it about, and the exact output and call
// sequence expected. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct FlowCase {
    const char* name;
    std::vector<std::string> environment;
    std::string output;
    Log log;
};

// GoogleTest calls this to print the parameter, which would otherwise appear as raw bytes.
void PrintTo(const FlowCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFlow : public ::testing::TestWithParam<FlowCase> {};

// Every end of the program, the quit and each failure alike, runs the same
// shut-down: pointer hidden, the display given back with the exit screen on
// it, status 1.
TEST_P(ProgramFlow, StartsAndEndsInOrder) {
    const FlowCase& c = GetParam();
    FlowRun run = runFlow(c.environment);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.log, c.log);
    // The length is given explicitly because screen memory may hold zero bytes, which would end a
    // C string.
    EXPECT_EQ(run.display, std::string(reinterpret_cast<const char*>(exitScreen), screenBytes));
}

// Display code 01 is refused and 07 accepted. Without VGA the shut-down comes before endProcess,
// elsewhere after it; without a mouse no pointer is hidden, as none was shown. Key 13 takes one
// read, while 0 announces an extended key, so 0 and 59 take two; a read of the 65 behind them
// would add a line to the log.
INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramFlow,
    ::testing::Values(
        FlowCase{
            "Quit", {}, "", startUp + Log{"endProcess 1", "hideMousePointer"} + screenShutDown},
        FlowCase{"NoVga",
                 {"SCRIPTED_DISPLAY_CODE=01"},
                 "This program requires a system with a VGA compatible monitor.\n",
                 Log{"readVideoMode", "readDisplayCombination"} + screenShutDown +
                     Log{"endProcess 1"}},
        FlowCase{"AnalogMonochromeCounts",
                 {"SCRIPTED_DISPLAY_CODE=07"},
                 "",
                 startUp + Log{"endProcess 1", "hideMousePointer"} + screenShutDown},
        FlowCase{"NoMouse",
                 {"SCRIPTED_MOUSE=0"},
                 "This program requires a mouse to be installed in the system.\n",
                 screenStartUp + Log{"readMouseInterruptVector", "endProcess 1"} + screenShutDown},
        FlowCase{"FatalErrorTakesOneKey",
                 {"STAND_IN_CHOOSER=fatal", "SCRIPTED_KEYS=13,65"},
                 "No saved games present in current directory.\n" + pressAKey,
                 startUp + fatalMessage +
                     Log{"readKeyWithoutEcho", "endProcess 1", "hideMousePointer"} +
                     screenShutDown},
        FlowCase{"FatalErrorTakesExtendedKeyWhole",
                 {"STAND_IN_CHOOSER=fatal", "SCRIPTED_KEYS=0,59,65"},
                 "No saved games present in current directory.\n" + pressAKey,
                 startUp + fatalMessage +
                     Log{"readKeyWithoutEcho", "readKeyWithoutEcho", "endProcess 1",
                         "hideMousePointer"} +
                     screenShutDown}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

} // namespace
