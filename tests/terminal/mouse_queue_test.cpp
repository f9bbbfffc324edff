// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/mouse_queue.h"

#include <climits>
#include <gtest/gtest.h>

using terminal::MouseQueue;
using terminal::MouseReport;

namespace {

// Cells count from 1, as the expected readings show: column 12, row 5 reads as x (12 - 1) * 8 = 88
// and y (5 - 1) * 8 = 32.
MouseReport press(int button, int column, int row) {
    return {button, column, row, false};
}
MouseReport release(int button, int column, int row) {
    return {button, column, row, true};
}
// Bit 32 marks a motion and the low bits name the button held. With 3 there, no button is held, so
// motion(3, ...) carries 35.
MouseReport motion(int held, int column, int row) {
    return {32 | held, column, row, false};
}

// Takes one read from the queue, so each call also uses up one of the reads for which a change is
// held.
void expectReading(MouseQueue& queue, uint16_t buttons, uint16_t x, uint16_t y) {
    platform::MouseReading reading = queue.next();
    EXPECT_EQ(reading.buttons, buttons);
    EXPECT_EQ(reading.x, x);
    EXPECT_EQ(reading.y, y);
}

} // namespace

TEST(MouseQueue, StartsInTheMiddleWithNoButton) {
    MouseQueue queue;
    expectReading(queue, 0, 320, 96);
    EXPECT_FALSE(queue.buttonHeld());
}

// With the default queue the press lasts one read, although its release is already waiting. The
// second read gives the release, and a further one repeats it.
TEST(MouseQueue, KeepsAQuickClickForTwoReads) {
    MouseQueue queue;
    queue.apply(press(0, 12, 5));
    queue.apply(release(0, 12, 5));
    expectReading(queue, 1, 88, 32);
    EXPECT_TRUE(queue.buttonHeld());
    expectReading(queue, 0, 88, 32);
    expectReading(queue, 0, 88, 32);
    EXPECT_FALSE(queue.changesPending());
}

// The press takes all three reads at x 88. The motion to column 13 then gets one read at x 96 with
// the button still down, before the release shows.
TEST(MouseQueue, HoldsEachButtonChangeForTheReadsAskedFor) {
    MouseQueue queue(3);
    queue.apply(press(0, 12, 5));
    queue.apply(motion(0, 13, 5));
    queue.apply(release(0, 13, 5));
    for (int read = 0; read < 3; ++read)
        expectReading(queue, 1, 88, 32);
    expectReading(queue, 1, 96, 32);
    expectReading(queue, 0, 96, 32);
    expectReading(queue, 0, 96, 32);
    EXPECT_FALSE(queue.changesPending());
}

// The two numberings differ for the middle and right buttons: report button 1 sets bit 4 and
// button 2 sets bit 2.
TEST(MouseQueue, NumbersTheButtonsAsTheDriverDoes) {
    struct Case {
        int sgrButton;
        uint16_t driverBits;
    } cases[] = {{0, 1}, {1, 4}, {2, 2}};
    for (const Case& c : cases) {
        MouseQueue queue;
        queue.apply(press(c.sgrButton, 1, 1));
        EXPECT_EQ(queue.next().buttons, c.driverBits) << "button " << c.sgrButton;
    }
}

// The reads step through the bits 1, then 1 | 2 = 3, then 3 with bit 1 cleared = 2.
TEST(MouseQueue, ReleasesOnlyTheButtonReleased) {
    MouseQueue queue;
    queue.apply(press(0, 1, 1));
    queue.apply(press(2, 1, 1));
    queue.apply(release(0, 1, 1));
    EXPECT_EQ(queue.next().buttons, 1);
    EXPECT_EQ(queue.next().buttons, 3);
    EXPECT_EQ(queue.next().buttons, 2);
}

// Button 3 in a release names no single button, so the left and middle buttons pressed before it
// must both come up.
TEST(MouseQueue, AnOldStyleReleaseReleasesEveryButton) {
    MouseQueue queue;
    queue.apply(press(0, 1, 1));
    queue.apply(press(1, 1, 1));
    queue.apply(release(3, 1, 1));
    queue.next();
    queue.next();
    EXPECT_EQ(queue.next().buttons, 0);
}

// Two motions with nothing queued leave only the newer position: (4 - 1) * 8 = 24 and (5 - 1) * 8
// = 32.
TEST(MouseQueue, MovesThePointerAtOnceWhileNoChangeWaits) {
    MouseQueue queue;
    queue.apply(motion(3, 2, 3));
    queue.apply(motion(3, 4, 5));
    EXPECT_FALSE(queue.changesPending());
    expectReading(queue, 0, 24, 32);
}

// The press must keep its own cell, x 72, or a click would land where the pointer went later. The
// two motions after it share one read, at the last cell, x 88.
TEST(MouseQueue, KeepsWherePressedAndJoinsTheMotionAfterIt) {
    MouseQueue queue;
    queue.apply(press(0, 10, 10));
    queue.apply(motion(0, 11, 10));
    queue.apply(motion(0, 12, 10));
    queue.apply(release(0, 12, 10));
    expectReading(queue, 1, 72, 72);
    expectReading(queue, 1, 88, 72);
    expectReading(queue, 0, 88, 72);
}

// The largest reading is the origin of the last cell: 79 * 8 = 632 and 24 * 8 = 192. Column and
// row 0 lie below the first cell and are held at 0.
TEST(MouseQueue, KeepsThePointerOnTheScreenInALargerWindow) {
    MouseQueue queue;
    queue.apply(motion(3, 300, 240));
    expectReading(queue, 0, 632, 192);
    queue.apply(motion(3, 0, 0));
    expectReading(queue, 0, 0, 0);
}

// An ignored report must not move the pointer either, so the start position still stands.
TEST(MouseQueue, IgnoresTheWheelAndExtraButtons) {
    MouseQueue queue;
    queue.apply(press(64, 5, 5));
    queue.apply(press(65, 5, 5));
    queue.apply(press(128, 5, 5));
    EXPECT_FALSE(queue.changesPending());
    expectReading(queue, 0, 320, 96);
}

TEST(MouseQueue, GivesEachTurnOfAnEnabledWheelInOneReadAtItsCellForAWholeRound) {
    MouseReport up{64, 12, 5, false};
    MouseReport down{65, 12, 5, false};
    MouseReport left{66, 12, 5, false};

    MouseQueue withoutWheel(3);
    withoutWheel.apply(down);
    expectReading(withoutWheel, 0, 320, 96);
    EXPECT_FALSE(withoutWheel.changesPending()) << "a driver without a wheel ignores it";

    MouseQueue queue(3);
    queue.enableWheel();
    queue.apply(down);
    queue.apply(down);
    queue.apply(left);
    // The high byte holds the turns as a signed count: two downs on one cell add up to 2, and the
    // turn to the left adds nothing.
    expectReading(queue, 0x0200, 88, 32);
    for (int read = 0; read < 2; ++read)
        expectReading(queue, 0, 88, 32);
    queue.apply(up);
    queue.apply(press(0, 20, 5));
    queue.apply(up);
    // The press waits until every widget of the round has read with the
    // pointer where the turn was made.
    expectReading(queue, 0xFF00, 88, 32);
    for (int read = 0; read < 2; ++read)
        expectReading(queue, 0, 88, 32);
    for (int read = 0; read < 3; ++read)
        expectReading(queue, 1, 152, 32);
    // The turn came after the press, where it was made.
    expectReading(queue, 0xFF01, 88, 32);
    expectReading(queue, 1, 88, 32);
    EXPECT_FALSE(queue.changesPending());
}

// However long one state lasts, a change after it comes at once once its
// reads are done: no count of reads runs over.
TEST(MouseQueue, AStateReadForeverStillGivesWayToTheNextChange) {
    // Eight reads come before the press, and 8 + INT_MAX - 2 is more than an int holds, so a
    // running total of reads compared with this limit would overflow.
    constexpr int readsPerChange = INT_MAX - 2;
    MouseQueue queue(readsPerChange);
    for (int read = 0; read < 8; ++read)
        expectReading(queue, 0, 320, 96);
    queue.apply(press(0, 12, 5));
    expectReading(queue, 1, 88, 32);
}

// Reports that come faster than the program reads take no more memory: the
// changes waiting stay few, and the last state the terminal sent is the one
// the reads end on.
TEST(MouseQueue, AFloodOfReportsKeepsFewChangesAndEndsAsTheLastReport) {
    MouseQueue queue(64);
    for (int click = 0; click < 100000; ++click) {
        queue.apply(press(0, 1 + click % 80, 5));
        queue.apply(release(0, 1 + click % 80, 5));
        ASSERT_LE(queue.changesWaiting(), 32u);
    }
    queue.apply(press(0, 7, 9));
    int reads = 0;
    while (queue.changesPending()) {
        queue.next();
        // The bound is 64 reads for each of 32 waiting changes and one more, 2112 in all. It also
        // ends the loop if the changes never run out.
        ASSERT_LE(++reads, 64 * 33);
    }
    // The last press was at column 7, row 9, so x is 6 * 8 = 48 and y is 8 * 8 = 64, with the
    // button still down.
    for (int read = 0; read < 64; ++read)
        expectReading(queue, 1, 48, 64);
}
