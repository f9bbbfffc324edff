// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/input_parser.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using terminal::InputEvent;
using terminal::InputEvents;
using terminal::InputParser;

namespace {

// The parser's calls with every event that they give gathered in order: a
// feed passes all its bytes, in as many calls as the parser takes them, and
// no call may give more events than its list holds.
void gather(const InputEvents& events, std::vector<InputEvent>& gathered) {
    // Both macros here are non-fatal, so a failed check is recorded and the events are still
    // appended for the caller to compare.
    EXPECT_FALSE(events.overflowed()) << "a call gave more events than the list holds";
    gathered.insert(gathered.end(), events.begin(), events.end());
}

// The do-while makes at least one call even when count is zero. parseTimed depends on that,
// because it passes empty pieces that only move time on. The same InputEvents serves every round
// and gather appends all of it each time, so the result is right only if the parser starts the
// list afresh on each call.
void feed(InputParser& parser, const uint8_t* bytes, size_t count, int64_t now,
          std::vector<InputEvent>& gathered) {
    InputEvents events;
    size_t done = 0;
    do {
        size_t taken = parser.feed(bytes + done, count - done, now, events);
        EXPECT_LE(taken, InputEvents::mostBytesPerFeed);
        // Stopping short of the remaining bytes is allowed only at exactly the per-feed limit; the
        // check above rules out taking more than that limit even when everything was consumed.
        EXPECT_TRUE(taken == count - done || taken == InputEvents::mostBytesPerFeed);
        done += taken;
        gather(events, gathered);
    } while (done < count);
}

// The overload without a time is for tests in which waiting plays no part; held bytes are then
// ended by flushPending rather than by a deadline.
void feed(InputParser& parser, const uint8_t* bytes, size_t count,
          std::vector<InputEvent>& gathered) {
    InputEvents events;
    size_t done = 0;
    do {
        done += parser.feed(bytes + done, count - done, events);
        gather(events, gathered);
    } while (done < count);
}

// Ends whatever is held at once, with no clock involved, and appends what comes of it after the
// events already gathered.
void flushPending(InputParser& parser, std::vector<InputEvent>& gathered) {
    InputEvents events;
    parser.flushPending(events);
    gather(events, gathered);
}

// Ends held bytes by time: the parser compares the given time with its own deadline, so callers
// must pass a value on the same clock as they gave to feed.
void expire(InputParser& parser, int64_t now, std::vector<InputEvent>& gathered) {
    InputEvents events;
    parser.expire(now, events);
    gather(events, gathered);
}

// Turns events into one comma-separated line, so that a table row can state kind, order and number
// of events in a single string. An empty list gives an empty string. The keystroke field is left
// out, which is why the BIOS keystroke test reads it directly.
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

// Nothing is flushed at the end, so bytes still held leave no trace in the text; each input has to
// be complete in itself. The constructor's true selects UTF-8, under which C3 A9 is one character
// and one key.
std::string parseWhole(const std::string& bytes) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    feed(parser, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), events);
    return describe(events);
}

// Each byte arrives in a call of its own, so everything known about a half-read sequence must
// survive in the parser between calls.
std::string parseByteByByte(const std::string& bytes) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    for (char c : bytes) {
        uint8_t byte = static_cast<uint8_t>(c);
        feed(parser, &byte, 1, events);
    }
    return describe(events);
}

// The input is a C string, so a row cannot contain a zero byte; the expected text is in the form
// that describe builds.
struct Case {
    const char* bytes;
    const char* events;
};

// Extended codes are BIOS scan codes: up is 72, or 0x48. Modifiers are dropped, so Ctrl+Left is
// plain 75. In the older mouse form each value is a byte less 32: "#p:" is 35, 112, 58, giving
// button 3, column 80, row 26, and button 3 means a release. A control character inside a sequence
// ends it and still counts as a key. A paste becomes one "other", with the arrow and the escape
// inside it swallowed.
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
    {"\x1b[[B", "extended 60"},
    {"\x1b[[A", "extended 59"},
    {"\x1b[N", "extended 60"},
    {"\x1b]0;"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaqy\x07",
     "other"},
    {"\x1b[200~qy\x1b[A\x1b\x1b[201~z", "other, key 122"},
};

} // namespace

TEST(InputParser, SplitsBytesIntoKeysMouseReportsAndAnswers) {
    for (const Case& c : cases) {
        EXPECT_EQ(parseWhole(c.bytes), c.events) << "bytes: " << testing::PrintToString(c.bytes);
    }
}

// Running the same table as the whole-input test means a row that fails only here points to state
// lost between calls, not to a wrong mapping.
TEST(InputParser, GivesTheSameEventsWhenEverySequenceIsSplitAcrossReads) {
    for (const Case& c : cases) {
        EXPECT_EQ(parseByteByByte(c.bytes), c.events)
            << "bytes: " << testing::PrintToString(c.bytes);
    }
}

// The keys that the screens know, as the BIOS keyboard would give them.
TEST(InputParser, GivesEachKeyAsTheBiosKeystroke) {
    // A keystroke has the scan code in its high byte and the character in its low byte: q is
    // 0x1071, scan code 0x10 and character 0x71, while Q shares the scan code and gives 0x1051.
    // Keys without a character have a low byte of zero.
    struct KeystrokeCase {
        const char* bytes;
        uint16_t keystroke;
    };
    // Several sequences share a value because terminals differ in what they send for a key: Home
    // has four spellings here, all 0x4700. An unknown sequence still gives one event, with
    // keystroke zero.
    const KeystrokeCase keystrokeCases[] = {
        {"\x1b[A", 0x4800},   {"\x1bOA", 0x4800},   {"\x1b[B", 0x5000},  {"\x1b[1;2B", 0x5000},
        {"\x1b[D", 0x4B00},   {"\x1b[C", 0x4D00},   {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100},
        {"\x1b[H", 0x4700},   {"\x1b[1~", 0x4700},  {"\x1b[7~", 0x4700}, {"\x1bOH", 0x4700},
        {"\x1b[F", 0x4F00},   {"\x1b[4~", 0x4F00},  {"\x1b[8~", 0x4F00}, {"\x1bOQ", 0x3C00},
        {"\x1b[12~", 0x3C00}, {"\x1b[21~", 0x4400}, {"\r", 0x1C0D},      {"\x1bOM", 0x1C0D},
        {"\t", 0x0F09},       {"\x1b[Z", 0x0F00},   {"q", 0x1071},       {"Q", 0x1051},
        {"s", 0x1F73},        {"y", 0x1579},        {"N", 0x314E},       {"0", 0x0B30},
        {"1", 0x0231},        {"6", 0x0736},        {"\x7f", 0x0E08},    {" ", 0x3920},
        {"\x03", 0x2E03},     {"\x1b[99z", 0x0000}, {"\x1b[[B", 0x3C00}, {"\x1b[N", 0x3C00},
    };
    for (const KeystrokeCase& c : keystrokeCases) {
        // A new parser for each row keeps bytes held from one row from changing the next.
        InputParser parser(true);
        std::vector<InputEvent> events;
        feed(parser, reinterpret_cast<const uint8_t*>(c.bytes), strlen(c.bytes), events);
        // Fatal on purpose, since the next line reads events[0].
        ASSERT_EQ(events.size(), 1u) << testing::PrintToString(c.bytes);
        EXPECT_EQ(events[0].keystroke, c.keystroke) << testing::PrintToString(c.bytes);
    }
    InputParser parser(true);
    std::vector<InputEvent> events;
    // Escape cannot be a row of the table: by itself it stays held, and an event comes only after
    // the flush.
    const uint8_t escape = 0x1B;
    feed(parser, &escape, 1, events);
    flushPending(parser, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keystroke, 0x011B) << "a lone escape is the Escape key";
}

TEST(InputParser, HoldsALoneEscapeUntilToldNothingFollows) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    const uint8_t escape = 0x1B;
    feed(parser, &escape, 1, events);
    // A lone escape may be the first byte of a longer sequence, so no event may come yet.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(parser.hasPending());
    flushPending(parser, events);
    EXPECT_EQ(describe(events), "key 27");
    EXPECT_FALSE(parser.hasPending());
}

TEST(InputParser, EndsAnUnfinishedSequenceAsOneKey) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    // Flushing gives one unknown key, extended 0, for all three bytes rather than a key for each.
    // It also has to forget the sequence: otherwise the b fed afterwards would be read as its
    // final letter instead of as key 98.
    const std::string bytes = "\x1b[2";
    feed(parser, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), events);
    flushPending(parser, events);
    const std::string next = "b";
    feed(parser, reinterpret_cast<const uint8_t*>(next.data()), next.size(), events);
    EXPECT_EQ(describe(events), "extended 0, key 98");
}

TEST(InputParser, DropsARunawaySequenceAndGoesOn) {
    // However many digits come, the sequence runs on to its final letter A and gives a single
    // "other"; none of the digits leaks out as a key, and y is read normally.
    std::string bytes = "\x1b[" + std::string(100, '1') + "Ay";
    EXPECT_EQ(parseWhole(bytes), "other, key 121");
}

// The most that one feed can give: a held escape that a control character
// ends, and a control character for every other byte.
TEST(InputParser, HoldsEveryEventOfAFeedThatGivesTheMost) {
    // The parser is called directly because the feed helper would loop on to the remaining byte
    // and hide where the first call stopped.
    InputParser parser(true);
    InputEvents events;
    const uint8_t escape = 0x1B;
    EXPECT_EQ(parser.feed(&escape, 1, events), 1u);
    EXPECT_TRUE(events.empty());
    // One byte more than a call may take, so the limit itself is tested. The held escape adds one
    // event to those of the control characters, so the list must have room for one more than
    // mostBytesPerFeed.
    const std::string controls(InputEvents::mostBytesPerFeed + 1, '\x01');
    EXPECT_EQ(
        parser.feed(reinterpret_cast<const uint8_t*>(controls.data()), controls.size(), events),
        InputEvents::mostBytesPerFeed);
    EXPECT_FALSE(events.overflowed());
    ASSERT_EQ(events.size(), InputEvents::capacity);
    EXPECT_EQ(events[0].code, escape);
    EXPECT_EQ(events[InputEvents::capacity - 1].code, 1);
}

TEST(InputParser, TakesBytesAsTheyAreOutsideUtf8) {
    InputParser parser(false);
    std::vector<InputEvent> events;
    // In UTF-8 this byte would begin a longer character and have to wait for more; here it is at
    // once the key with its own value, 0xE9 or 233.
    const uint8_t latin1[] = {0xE9};
    feed(parser, latin1, 1, events);
    EXPECT_EQ(describe(events), "key 233");
}

namespace {

// Parser times count nanoseconds, a million to the millisecond.
constexpr int64_t millisecond = 1000000;

struct Piece {
    int64_t delay; // since the piece before, in milliseconds
    std::string bytes;
};

// Pieces as a session reads them: a read that comes after what is held has
// had its time ends that first, as the session's wait for it would have.
std::string parseTimed(const std::vector<Piece>& pieces) {
    InputParser parser(true);
    std::vector<InputEvent> events;
    int64_t now = 0;
    for (const Piece& piece : pieces) {
        now += piece.delay * millisecond;
        // A piece that arrives exactly at the deadline is too late, hence the <=: after an escape
        // at 0, "[A" at 49 ms completes an arrow, while at 50 ms the escape has already become a
        // key and "[" and "A" follow as two more. Expiry must come before the feed, or the new
        // bytes would join the old sequence.
        if (parser.hasPending() && parser.pendingDeadline() <= now)
            expire(parser, parser.pendingDeadline(), events);
        feed(parser, reinterpret_cast<const uint8_t*>(piece.bytes.data()), piece.bytes.size(), now,
             events);
    }
    // After the last piece the paste wait is let pass, so that even an unclosed paste is ended and
    // nothing stays held.
    expire(parser, now + InputParser::pasteWait, events);
    EXPECT_FALSE(parser.hasPending());
    return describe(events);
}

} // namespace

TEST(InputParser, HoldsASplitSequenceWhileEachPieceComesWithinTheEscapeWait) {
    const std::string longString(600, 'a');
    // The wait runs from the latest piece, not from the first: the report in three pieces takes 80
    // ms in all but has no gap above 40. A paste has a longer wait, surviving a gap of 500 ms and
    // ending after 1000, whereas a terminal string is given up after 60.
    struct TimedCase {
        const char* name;
        std::vector<Piece> pieces;
        const char* events;
    } timedCases[] = {
        {"an arrow just in time", {{0, "\x1b"}, {49, "[A"}}, "extended 72"},
        {"an escape whose time is over", {{0, "\x1b"}, {50, "[A"}}, "key 27, key 91, key 65"},
        {"three pieces, longer than the wait in all",
         {{0, "\x1b[<0;1"}, {40, "0;5"}, {40, "M"}},
         "mouse 0 at 10,5 down"},
        {"a read that ends one report and begins the next",
         {{0, "\x1b[<35;"}, {30, "3;3M\x1b[<35;"}, {30, "3;3M"}},
         "mouse 35 at 3,3 down, mouse 35 at 3,3 down"},
        {"a report, then an escape that begins an arrow",
         {{0, "\x1b[<35;"}, {30, "3;3M\x1b"}, {30, "[B"}},
         "mouse 35 at 3,3 down, extended 80"},
        {"F2 of the Linux console in pieces", {{0, "\x1b["}, {20, "["}, {20, "B"}}, "extended 60"},
        {"a long terminal string in pieces",
         {{0, "\x1b]0;" + longString}, {10, "qy"}, {10, "\x07z"}},
         "other, key 122"},
        {"a terminal string that never ends", {{0, "\x1b]0;title"}, {60, "q"}}, "other, key 113"},
        {"a paste in bursts, its end mark split",
         {{0, "\x1b[200~qy"}, {500, "more\x1b[20"}, {10, "1~x"}},
         "other, key 120"},
        {"a paste whose end never comes", {{0, "\x1b[200~q"}, {1000, "y"}}, "other, key 121"},
    };
    for (const TimedCase& c : timedCases)
        EXPECT_EQ(parseTimed(c.pieces), c.events) << c.name;
}

// Keys, reports and answers give the same events however the bytes are cut
// into reads and spaced in time below the escape wait; a real Escape key is
// followed by a pause.
TEST(InputParser, GivesTheSameEventsForAnySplitAndSpacingBelowTheEscapeWait) {
    // Each token but the lone escape must be complete in itself, since tokens are joined with
    // nothing between them. A new token that could be continued by the next one would need a pause
    // like the escape's.
    const std::vector<std::string> tokens = {
        "a",
        "Q",
        "\r",
        "\x7f",
        "\x1b[A",
        "\x1bOB",
        "\x1b[15~",
        "\x1b[[B",
        "\x1b[N",
        "\x1b[1;5D",
        "\x1b[<0;12;5M",
        "\x1b[<0;12;5m",
        "\x1b[<35;80;25M",
        "\x1b[<65;3;3M",
        "\x1b[M !!",
        "\x1b[?62;22c",
        "\x1b]11;rgb:0000/0000/0000\x07",
        "\x1bP1$r0m\x1b\\",
        "\x1b[200~q\x1b[A\x1b[201~",
        "\xc3\xa9",
        "\x1b",
    };
    // The fixed seed makes a failing trial repeat. The standard defines the generator's output,
    // and plain remainders, unlike the library's distributions, give the same choices everywhere.
    std::mt19937 random(20261226);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string bytes;
        // Offsets into bytes just past each lone escape, in rising order.
        std::vector<size_t> pauseAfter; // where a lone escape ends
        std::string expected;
        int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const std::string& token = tokens[random() % tokens.size()];
            bytes += token;
            if (token == "\x1b")
                pauseAfter.push_back(bytes.size());
            // The expectation is what the parser itself gives for each token alone, so this test
            // shows only that cutting and spacing change nothing; the tables above check the
            // actual values.
            std::string alone = parseTimed({{0, token}});
            expected += (expected.empty() || alone.empty() ? "" : ", ") + alone;
        }
        std::vector<Piece> pieces;
        for (size_t at = 0; at < bytes.size();) {
            size_t length = 1 + random() % 8;
            size_t end = std::min(bytes.size(), at + length);
            bool pause = false;
            for (size_t p : pauseAfter) {
                // A piece may not run past a lone escape. With at 4, end 12 and an escape ending
                // at 6, the piece is cut to bytes 4 and 5 and the pause follows. As the offsets
                // rise, the first match is the nearest, and each cut leaves at least one byte, so
                // the loop advances.
                if (p > at && p <= end) {
                    end = p;
                    pause = true;
                    break;
                }
            }
            // Delays of 0 to 49 ms stay below the escape wait, so no sequence expires between its
            // pieces.
            pieces.push_back({static_cast<int64_t>(random() % 50), bytes.substr(at, end - at)});
            // The empty piece carries only time: parseTimed finds the deadline reached and ends
            // the escape before the next token's bytes arrive. Without it, an escape followed by
            // "a" would be read as one unknown key.
            if (pause)
                pieces.push_back({InputParser::escapeWait / millisecond, ""});
            at = end;
        }
        // Fatal, so the first failing trial ends the test and its bytes are printed once.
        ASSERT_EQ(parseTimed(pieces), expected) << testing::PrintToString(bytes);
    }
}
