// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "app/globals.h"
#include "support/scripted_fixture.h"

// For tests of code that draws on theScreen and reads theMouse: a fresh
// scripted machine under the two globals, the pointer shown, the log empty.
class GlobalScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theMouse.hide();
        scripted::reset();
        theMouse.show();
        scripted::clearCallLog();
    }
};
