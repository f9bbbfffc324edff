// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/scripted/scripted.h"
#include <gtest/gtest.h>

// A fresh scripted machine for every test.
class ScriptedTest : public ::testing::Test {
  protected:
    void SetUp() override { scripted::reset(); }
};

// Runs f until it returns or the script runs out; true when the script ran out.
template <typename F> bool runsOutOfScript(F&& f) {
    try {
        f();
    } catch (const scripted::ScriptExhausted&) {
        return true;
    }
    return false;
}
