// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "display/screen.h"
#include "mouse/mouse.h"
#include "support/scripted_fixture.h"

#include <optional>
#include <string>

// A fresh scripted machine with a Screen and a Mouse of the test's own, built
// after the machine is reset; the log starts empty.
class WidgetTest : public ScriptedTest {
  protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        screen.emplace();
        mouse.emplace();
        scripted::clearCallLog();
    }
    void TearDown() override {
        mouse.reset();
        screen.reset();
    }

    // Whole-screen copies since the log was cleared: each hides the pointer once,
    // whether or not the picture changed.
    static int presents() {
        int count = 0;
        for (const std::string& call : scripted::callLog())
            count += call == "hideMousePointer";
        return count;
    }

    // The attributes of `length` cells from (row, column) on, one byte each.
    static std::string attributesAt(int row, int column, int length) {
        std::string attributes;
        for (int i = 0; i < length; ++i)
            attributes += static_cast<char>(scripted::attributeAt(row, column + i));
        return attributes;
    }

    std::optional<Screen> screen;
    std::optional<Mouse> mouse;
};
