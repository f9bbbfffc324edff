// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every committed corpus input, and every input that once broke a promise
// (regressions/), through the fuzz targets' own bodies, on every build.

void harnessFailure(const char* what) {
    // This failure is not fatal: the harness carries on after it, where the fuzzer's runner
    // aborts, so one input can report several broken promises.
    ADD_FAILURE() << what;
}

namespace {

using Harness = void (*)(const uint8_t*, size_t);

// Returns how many inputs were run, so that the caller can tell an empty replay from a good one.
int replayDirectory(const std::string& name, Harness harness) {
    std::filesystem::path directory = std::filesystem::path(FUZZ_DIR) / name;
    int inputs = 0;
    // A missing directory counts as no inputs; the iterator would throw on it.
    if (!std::filesystem::is_directory(directory))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // Names the input file in any failure reported during this pass of the loop.
        SCOPED_TRACE(entry.path().string());
        harness(bytes.data(), bytes.size());
        ++inputs;
    }
    return inputs;
}

TEST(FuzzCorpusReplay, SavedGames) {
    // At least one corpus input is required, or a wrong path would pass unnoticed. The count for
    // regressions is ignored, as there may be none.
    EXPECT_GT(replayDirectory("corpus/saved_game", exerciseSavedGame), 0);
    replayDirectory("regressions/saved_game", exerciseSavedGame);
}

TEST(FuzzCorpusReplay, TerminalInput) {
    EXPECT_GT(replayDirectory("corpus/input_parser", exerciseInputParser), 0);
    replayDirectory("regressions/input_parser", exerciseInputParser);
}

TEST(FuzzCorpusReplay, TerminalSession) {
    EXPECT_GT(replayDirectory("corpus/terminal_session", exerciseTerminalSession), 0);
    replayDirectory("regressions/terminal_session", exerciseTerminalSession);
}

TEST(FuzzCorpusReplay, LineListWidgets) {
    EXPECT_GT(replayDirectory("corpus/line_list", exerciseLineListWidgets), 0);
    replayDirectory("regressions/line_list", exerciseLineListWidgets);
}

} // namespace
