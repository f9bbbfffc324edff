// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/globals.h"
#include "app/main_loop.h"
#include "platform/console.h"
#include "platform/phase.h"
#include "platform/process.h"

#include <cstdio>
#include <new>

namespace {

// The room of a global that main builds: the global's reference is bound to
// it from the start, and the object is built in it later, in place.
template <typename Object> union Room {
    Room() {}
    ~Room() {}
    Object object;
};

Room<Screen> screenRoom;
Room<Mouse> mouseRoom;

// Builds the object in its room, and destroys it when it is itself destroyed:
// as a local static of main, at the end, in the reverse order of the building,
// as every object of static lifetime is.
template <typename Object> class BuiltInRoom {
  public:
    explicit BuiltInRoom(Room<Object>& room) : room(room) { new (&room.object) Object; }
    ~BuiltInRoom() { room.object.~Object(); }
    BuiltInRoom(const BuiltInRoom&) = delete;
    BuiltInRoom& operator=(const BuiltInRoom&) = delete;

  private:
    Room<Object>& room;
};

// Standard output is written through when it reaches the display, so that a
// message stands there before a key is awaited.
void prepareStandardStreams() {
    if (platform::standardOutputIsTerminal())
        setvbuf(stdout, nullptr, _IONBF, 0);
}

} // namespace

Screen& theScreen = screenRoom.object;
Mouse& theMouse = mouseRoom.object;

// The command line first, so that nothing is taken when the program only
// prints; then the two globals, in this order.
int main(int argc, char** argv) {
    platform::readCommandLine(argc, argv);
    prepareStandardStreams();
    static BuiltInRoom<Screen> screen(screenRoom);
    static BuiltInRoom<Mouse> mouse(mouseRoom);
    platform::enterPhase(platform::ProgramPhase::running);
    runMainLoop();
    platform::endProcess(1);
}
