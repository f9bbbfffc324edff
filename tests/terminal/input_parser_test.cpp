// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/input_parser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using terminal::InputEvent;
using terminal::InputParser;

namespace {

std::string describe(const std::vector<InputEvent>& events) {
    std::string text;
    for (const InputEvent& event : events) {
        if (!text.empty())
            text += ", ";
        switch (event.kind) {
        case InputEvent::Kind::key:
            text += "key " + std::to_string(event.code);
            break;
        case InputEvent::Kind::extendedKey:
            text += "extended " + std::to_string(event.code);
            break;
        case InputEvent::Kind::mouse:
            text += "mouse " + std::to_string(event.mouse.buttonCode) + " at " +
                    std::to_string(event.mouse.column) + "," + std::to_string(event.mouse.row) +
                    (event.mouse.release ? " up" : " down");
            break;
        case InputEvent::Kind::deviceAttributes:
            text += "attributes";
            break;
        case InputEvent::Kind::other:
            text += "other";
            break;
        }
    }
    return text;
}

std::string parseWhole(const std::string& bytes) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    parser.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), events);
    return describe(events);
}

std::string parseByteByByte(const std::string& bytes) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    for (char c : bytes) {
        uint8_t byte = static_cast<uint8_t>(c);
        parser.feed(&byte, 1, events);
    }
    return describe(events);
}

struct Case {
    const char* bytes;
    const char* events;
};

const Case cases[] = {
    {"a", "key 97"},
    {"\r", "key 13"},
    {"\x7f", "key 8"},
    {"\x1b[A", "extended 72"},
    {"\x1b[1;5D", "extended 75"},
    {"\x1bOB", "extended 80"},
    {"\x1bOP", "extended 59"},
    {"\x1b[15~", "extended 63"},
    {"\x1b[21~", "extended 68"},
    {"\x1b[24~", "extended 134"},
    {"\x1b[6~", "extended 81"},
    {"\x1b[99z", "extended 0"},
    {"\x1b[97;5u", "key 97"},
    {"\x1b"
     "x",
     "extended 0"},
    {"\xc3\xa9", "key 130"},
    {"\x1b[<0;12;5M", "mouse 0 at 12,5 down"},
    {"\x1b[<2;12;5m", "mouse 2 at 12,5 up"},
    {"\x1b[<35;80;25M", "mouse 35 at 80,25 down"},
    {"\x1b[<0;300;240M", "mouse 0 at 300,240 down"},
    {"\x1b[<64;3;3M", "mouse 64 at 3,3 down"},
    {"\x1b[<65;3;3M", "mouse 65 at 3,3 down"},
    {"\x1b[M !!", "mouse 0 at 1,1 down"},
    {"\x1b[M#p:", "mouse 3 at 80,26 up"},
    {"\x1b[?62;22c", "attributes"},
    {"\x1b[>41;380;0c", "other"},
    {"\x1b[<1;2M", "other"},
    {"\x1b]11;rgb:0000/0000/0000\x07", "other"},
    {"\x1bP1$r0m\x1b\\", "other"},
    {"\x1b[1\x03", "other, key 3"},
    {"\x1b[<0;5;5M\x1b[<0;5;5mq", "mouse 0 at 5,5 down, mouse 0 at 5,5 up, key 113"},
    {"\x1b\x1b[B", "key 27, extended 80"},
};

} // namespace

TEST(InputParser, SplitsBytesIntoKeysMouseReportsAndAnswers) {
    for (const Case& c : cases) {
        EXPECT_EQ(parseWhole(c.bytes), c.events) << "bytes: " << testing::PrintToString(c.bytes);
    }
}

TEST(InputParser, GivesTheSameEventsWhenEverySequenceIsSplitAcrossReads) {
    for (const Case& c : cases) {
        EXPECT_EQ(parseByteByByte(c.bytes), c.events)
            << "bytes: " << testing::PrintToString(c.bytes);
    }
}

// The keys that the screens know, as the BIOS keyboard would give them.
TEST(InputParser, GivesEachKeyAsTheBiosKeystroke) {
    struct KeystrokeCase {
        const char* bytes;
        uint16_t keystroke;
    };
    const KeystrokeCase keystrokeCases[] = {
        {"\x1b[A", 0x4800},   {"\x1bOA", 0x4800},   {"\x1b[B", 0x5000},  {"\x1b[1;2B", 0x5000},
        {"\x1b[D", 0x4B00},   {"\x1b[C", 0x4D00},   {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100},
        {"\x1b[H", 0x4700},   {"\x1b[1~", 0x4700},  {"\x1b[7~", 0x4700}, {"\x1bOH", 0x4700},
        {"\x1b[F", 0x4F00},   {"\x1b[4~", 0x4F00},  {"\x1b[8~", 0x4F00}, {"\x1bOQ", 0x3C00},
        {"\x1b[12~", 0x3C00}, {"\x1b[21~", 0x4400}, {"\r", 0x1C0D},      {"\x1bOM", 0x1C0D},
        {"\t", 0x0F09},       {"\x1b[Z", 0x0F00},   {"q", 0x1071},       {"Q", 0x1051},
        {"s", 0x1F73},        {"y", 0x1579},        {"N", 0x314E},       {"0", 0x0B30},
        {"1", 0x0231},        {"6", 0x0736},        {"\x7f", 0x0E08},    {" ", 0x3920},
        {"\x03", 0x2E03},     {"\x1b[99z", 0x0000},
    };
    for (const KeystrokeCase& c : keystrokeCases) {
        InputParser parser(true);
        std::vector<InputEvent> events;
        parser.feed(reinterpret_cast<const uint8_t*>(c.bytes), strlen(c.bytes), events);
        ASSERT_EQ(events.size(), 1u) << testing::PrintToString(c.bytes);
        EXPECT_EQ(events[0].keystroke, c.keystroke) << testing::PrintToString(c.bytes);
    }
    InputParser parser(true);
    std::vector<InputEvent> events;
    const uint8_t escape = 0x1B;
    parser.feed(&escape, 1, events);
    parser.flushPending(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keystroke, 0x011B) << "a lone escape is the Escape key";
}

TEST(InputParser, HoldsALoneEscapeUntilToldNothingFollows) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    const uint8_t escape = 0x1B;
    parser.feed(&escape, 1, events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(parser.hasPending());
    parser.flushPending(events);
    EXPECT_EQ(describe(events), "key 27");
    EXPECT_FALSE(parser.hasPending());
}

TEST(InputParser, EndsAnUnfinishedSequenceAsOneKey) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    const std::string bytes = "\x1b[2";
    parser.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), events);
    parser.flushPending(events);
    const std::string next = "b";
    parser.feed(reinterpret_cast<const uint8_t*>(next.data()), next.size(), events);
    EXPECT_EQ(describe(events), "extended 0, key 98");
}

TEST(InputParser, DropsARunawaySequenceAndGoesOn) {
    std::string bytes = "\x1b[" + std::string(100, '1') + "Ay";
    EXPECT_EQ(parseWhole(bytes), "other, key 121");
}

TEST(InputParser, TakesBytesAsTheyAreOutsideUtf8) {
    InputParser parser(false);
    std::vector<InputEvent> events;
    const uint8_t latin1[] = {0xE9};
    parser.feed(latin1, 1, events);
    EXPECT_EQ(describe(events), "key 233");
}
