// SPDX-License-Identifier: GPL-2.0-or-later
#include "widget_fixture.h"
#include "widgets/button.h"
#include "widgets/list_box.h"
#include "widgets/text_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

// Every malloc of the code under test goes through here, so that a test can
// refuse one of the size of a widget's text copy.
namespace {
size_t refusedSize = 0;
}

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size) {
    if (refusedSize != 0 && size == refusedSize)
        return nullptr;
    return __real_malloc(size);
}

namespace {

class WidgetMemoryTest : public WidgetTest {};

// The text's length + 1 is a size that nothing else asks for here.
constexpr const char* text = "Twenty-nine characters long\n";

TEST_F(WidgetMemoryTest, AWidgetWithoutMemoryForItsTextEndsTheProgram) {
    struct Case {
        const char* name;
        std::function<void(Mouse&, Screen&)> build;
    };
    const Case cases[] = {
        {"button", [](Mouse& m, Screen& s) { Button(0xF0, 0x8F, m, s, 1, 1, text); }},
        {"list", [](Mouse& m, Screen& s) { ListBox(0x70, 0x07, m, s, 1, 1, 5, text); }},
        {"panel", [](Mouse& m, Screen& s) { TextPanel(0x1F, 0x1E, m, s, 1, 1, 9, 9, text); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                fflush(stdout);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                refusedSize = strlen(text) + 1;
                c.build(*mouse, *screen);
                fputs("built\n", stdout);
            },
            testing::ExitedWithCode(1), "^Insufficient memory to operate\\.\n$");
    }
}

} // namespace
