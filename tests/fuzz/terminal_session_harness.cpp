// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_harness.h"
#include "harness_support.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// The whole terminal session on a pseudo-terminal of the harness's own, with
// a clock that only the session's waits and the input's delays move, and no
// wait in real time: keys, mouse presses held while keys come, reports and
// strings, cut into reads at random and spaced below the escape wait, with
// pauses between sequences. A screen's loop reads it, a widget keeping control
// while a button is held. The session must settle within a bound of calls,
// read every split report whole (the keys that come out are the keys typed,
// in order, none made of a report's bytes; the pointer ends where the last
// report put it), hold a bounded amount of input, and give the terminal back.

namespace {

using terminal::InputEvent;
using terminal::InputParser;

constexpr int64_t millisecond = 1000000;
constexpr int64_t tickNanoseconds = 54925494; // 65536 / 1193182 s
using platform::buttonChangeReads;
constexpr size_t mostSteps = 300;
constexpr size_t longestRead = 16;
constexpr size_t mostInputHeld = 128;
constexpr int typeAheadKeys = 15;

struct WaitsForInput {};
struct ProcessEnded {};
struct GaveUp {}; // after a broken promise that a replay only reports

struct Delivery {
    int64_t at;
    std::string bytes;
};

int64_t clockNow = 0;
std::deque<Delivery> deliveries;
int master = -1;
int slave = -1;

int64_t now() {
    return clockNow;
}

void discardOutput() {
    char buffer[65536];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
}

// What the terminal typed by now and the session has not read yet. The session
// reads it from here rather than from the pseudo-terminal, which passes typed
// bytes on to its other side only a moment later, in real time: a delivery
// takes no time but the clock's. The pseudo-terminal keeps the modes, the
// window's size and the output.
std::string typedNotRead;

long readTyped(int, void* buffer, size_t size) {
    if (typedNotRead.empty()) {
        errno = EAGAIN;
        return -1;
    }
    size_t count = std::min(size, typedNotRead.size());
    memcpy(buffer, typedNotRead.data(), count);
    typedNotRead.erase(0, count);
    return static_cast<long>(count);
}

// What is ready at once: the signals and the room for output as the system
// has them, the input as typed.
int readyNow(pollfd* watched, nfds_t count) {
    int ready = poll(watched, count, 0);
    if (ready < 0 || (watched[0].events & POLLIN) == 0)
        return ready;
    if (watched[0].revents != 0)
        --ready;
    watched[0].revents = typedNotRead.empty() ? 0 : POLLIN;
    return watched[0].revents != 0 ? ready + 1 : ready;
}

// The terminal reads all that the session writes; what it types comes at the
// times of the deliveries, which a wait that would last past them ends with.
int waitOnTheClock(pollfd* watched, nfds_t count, int64_t timeoutNanoseconds) {
    discardOutput();
    int ready = readyNow(watched, count);
    if (ready != 0)
        return ready;
    bool forInput = (watched[0].events & POLLIN) != 0;
    if (forInput && !deliveries.empty() &&
        (timeoutNanoseconds < 0 || clockNow + timeoutNanoseconds >= deliveries.front().at)) {
        Delivery next = deliveries.front();
        deliveries.pop_front();
        clockNow = std::max(clockNow, next.at);
        typedNotRead += next.bytes;
        return readyNow(watched, count);
    }
    if (timeoutNanoseconds >= 0) {
        clockNow += timeoutNanoseconds;
        return 0;
    }
    throw WaitsForInput{};
}

void nothing() {}
void endProcess(int) {
    throw ProcessEnded{};
}

bool openPseudoTerminal() {
    if (master >= 0)
        return true;
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        return false;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    winsize size{25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    setenv("TERM", "xterm", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    return true;
}

std::string sgr(int code, int column, int row, bool release) {
    char report[48];
    snprintf(report, sizeof report, "\x1b[<%d;%d;%d%c", code, column, row, release ? 'm' : 'M');
    return report;
}

// The keystrokes that a sequence gives on its own, read whole.
void keystrokesOf(const std::string& token, std::vector<uint16_t>& into) {
    InputParser parser(true);
    terminal::InputEvents events;
    auto take = [&]() {
        for (const InputEvent& event : events)
            if ((event.kind == InputEvent::Kind::key ||
                 event.kind == InputEvent::Kind::extendedKey) &&
                event.keystroke != 0)
                into.push_back(event.keystroke);
    };
    for (size_t done = 0; done < token.size(); take())
        done += parser.feed(reinterpret_cast<const uint8_t*>(token.data()) + done,
                            token.size() - done, events);
    parser.flushPending(events);
    take();
}

struct Script {
    std::string bytes;
    std::vector<std::pair<size_t, int64_t>> pauses; // after so many bytes, so long
    std::vector<uint16_t> keystrokes;
    int tokens = 0;
    uint16_t endX = 0, endY = 0;
};

void add(Script& script, const std::string& token) {
    script.bytes += token;
    keystrokesOf(token, script.keystrokes);
    ++script.tokens;
}

const char* const specialKeys[] = {"\x1b[A",  "\x1b[B", "\x1bOP", "\x1b[15~",    "\x1b[[B",
                                   "\x1b[N",  "\r",     "\t",     "\x7f",        "\x1b[1;5D",
                                   "\x1b[6~", "\x1bOM", "\x1b[Z", "\x1b[?62;22c"};

Script scriptOf(InputBytes& input) {
    Script script;
    int column = 1, row = 1;
    for (size_t step = 0; step < mostSteps && input.restSize() > 0; ++step) {
        uint8_t op = input.next();
        uint8_t argument = input.next();
        column = 1 + input.next() % 82;
        row = 1 + input.next() % 27;
        switch (op % 9) {
        case 0:
            add(script, std::string(1, static_cast<char>(0x21 + argument % 94)));
            break;
        case 1:
            add(script, specialKeys[argument % (sizeof specialKeys / sizeof *specialKeys)]);
            break;
        case 2:
            add(script, sgr(argument % 3, column, row, false));
            break;
        case 3:
            add(script, sgr(argument % 4, column, row, true));
            break;
        case 4:
            add(script, sgr(32 | argument % 4, column, row, false));
            break;
        case 5:
            add(script, sgr(64 | argument % 2, column, row, false));
            break;
        case 6:
            add(script, (argument & 1) != 0
                            ? "\x1b]0;" + std::string(argument * 8u, 'q') + "\x07"
                            : "\x1b[200~" + std::string(argument * 4u, 'y') + "\r\x1b[201~");
            break;
        case 7:
            // A lone escape is the Escape key only once its wait is over: a
            // byte that comes just as the wait ends is read with it, as the
            // rest of a sequence that waited to be read (Alt and the key), so
            // the pause lasts longer than the wait.
            add(script, "\x1b");
            script.pauses.push_back({script.bytes.size(), InputParser::escapeWait + 1 + argument});
            break;
        default:
            script.pauses.push_back({script.bytes.size(), argument * millisecond});
            break;
        }
    }
    // Every button up at the end, on a cell of the input's choosing.
    for (int button = 0; button < 3; ++button)
        add(script, sgr(button, column, row, true));
    script.endX = static_cast<uint16_t>((std::min(column, 80) - 1) * 8);
    script.endY = static_cast<uint16_t>((std::min(row, 25) - 1) * 8);
    return script;
}

// The bytes cut into reads of random lengths, spaced below the escape wait,
// cut also where a pause comes.
size_t scheduleDeliveries(const Script& script, uint32_t seed) {
    size_t pieces = 0;
    size_t nextPause = 0;
    int64_t at = clockNow;
    uint32_t state = seed;
    for (size_t from = 0; from < script.bytes.size();) {
        state = state * 1103515245u + 12345u;
        size_t end = std::min(script.bytes.size(), from + (state >> 16) % longestRead + 1);
        int64_t pause = -1;
        while (nextPause < script.pauses.size() && script.pauses[nextPause].first <= from)
            ++nextPause;
        if (nextPause < script.pauses.size() && script.pauses[nextPause].first <= end) {
            end = script.pauses[nextPause].first;
            pause = script.pauses[nextPause].second;
        }
        state = state * 1103515245u + 12345u;
        at += static_cast<int64_t>((state >> 16) % (InputParser::escapeWait / millisecond)) *
              millisecond;
        deliveries.push_back({at, script.bytes.substr(from, end - from)});
        ++pieces;
        if (pause >= 0)
            at += pause;
        from = end;
    }
    return pieces;
}

bool isSubsequence(const std::vector<uint16_t>& part, const std::vector<uint16_t>& whole) {
    size_t at = 0;
    for (uint16_t keystroke : whole)
        if (at < part.size() && part[at] == keystroke)
            ++at;
    return at == part.size();
}

class Run {
  public:
    Run(terminal::TerminalSession& session, long bound) : session(session), bound(bound) {}

    void count() {
        if (++calls > bound) {
            harnessFailure("the session did not settle within its bound of calls");
            throw GaveUp{};
        }
        if (session.inputHeld() > mostInputHeld) {
            harnessFailure("the session holds more input than its bound");
            throw GaveUp{};
        }
        discardOutput();
    }
    // Whether the reading differs from the one before it.
    bool readMouse() {
        platform::MouseReading reading = session.readMouse();
        count();
        if (reading.x >= 640 || reading.y >= 200 || (reading.buttons & 0xF8) != 0)
            harnessFailure("a mouse reading off the screen or with an unknown button");
        bool changed =
            reading.buttons != last.buttons || reading.x != last.x || reading.y != last.y;
        last = reading;
        return changed;
    }
    void waitForInput(bool tickEnds) {
        session.waitForInput(tickEnds);
        count();
    }
    // A screen's rounds as the core makes them: the keys once, then each
    // widget; a round that found nothing new ends in the wait for input. A
    // widget under a held button keeps control until the buttons are up,
    // waiting for input or the next tick whenever a read found nothing new. A
    // key changes the screen, which is presented.
    void screenLoop(int widgets) {
        for (;;) {
            uint16_t keystroke = session.readKeystrokeIfTyped();
            count();
            bool changed = keystroke != 0;
            if (keystroke != 0) {
                keys.push_back(keystroke);
                session.displayMemory()[keys.size() % 2000] ^= 0x0100;
                session.hidePointer();
                session.showPointer();
            }
            for (int widget = 0; widget < widgets; ++widget) {
                changed = readMouse() || changed;
                while ((last.buttons & 7) != 0) {
                    if (!readMouse())
                        waitForInput(true);
                    changed = true;
                }
            }
            if (!changed)
                waitForInput(false);
        }
    }

    terminal::TerminalSession& session;
    long bound;
    long calls = 0;
    std::vector<uint16_t> keys;
    platform::MouseReading last{0, 0, 0};
};

} // namespace

void exerciseTerminalSession(const uint8_t* data, size_t size) {
    if (!openPseudoTerminal()) {
        harnessFailure("no pseudo-terminal");
        return;
    }
    termios before{};
    tcgetattr(slave, &before);
    discardOutput();
    tcflush(slave, TCIFLUSH);
    terminal::takeSignalRequests();
    deliveries.clear();
    typedNotRead.clear();
    clockNow = 1000000000;

    InputBytes input(data, size);
    int widgets = 1 + input.next() % 10;
    uint32_t seed = input.next() | 1u;
    Script script = scriptOf(input);

    terminal::SessionPorts ports{slave,   slave,   true,       now,      waitOnTheClock,
                                 nothing, nothing, endProcess, readTyped};
    terminal::TerminalSession session(ports);
    session.readDisplayCombination();
    session.setTextMode3();
    session.loadGlyphSet();
    session.resetMouse();
    session.enableMouseWheel();
    session.showPointer();
    session.enterPhase(platform::ProgramPhase::running);

    int64_t startedAt = clockNow;
    size_t pieces = scheduleDeliveries(script, seed);
    int64_t span = deliveries.empty() ? 0 : deliveries.back().at - startedAt;
    long bound = 1000 + 512 * static_cast<long>(script.tokens + pieces) +
                 8 * buttonChangeReads * (span / tickNanoseconds + 2);
    Run run(session, bound);
    try {
        run.screenLoop(widgets);
    } catch (const WaitsForInput&) {
    } catch (const GaveUp&) {
        if (getenv("DRAV_FUZZ_DEBUG"))
            fprintf(stderr, "calls %ld keys %zu deliveries left %zu clock %lld\n", run.calls,
                    run.keys.size(), deliveries.size(),
                    static_cast<long long>(clockNow - startedAt));
        deliveries.clear();
    } catch (const ProcessEnded&) {
        harnessFailure("the session ended the process");
    }
    if (!deliveries.empty())
        harnessFailure("the session slept with input still to come");
    if (!isSubsequence(run.keys, script.keystrokes))
        harnessFailure("a key came out that was not typed, or out of order");
    if (script.keystrokes.size() <= static_cast<size_t>(typeAheadKeys) &&
        run.keys != script.keystrokes)
        harnessFailure("a key typed was lost");
    if (run.last.x != script.endX || run.last.y != script.endY || (run.last.buttons & 7) != 0)
        harnessFailure("the pointer did not end where the last report put it");

    session.setTextMode3();
    session.setCursorPosition(20, 0);
    try {
        session.enterPhase(platform::ProgramPhase::ending);
    } catch (const WaitsForInput&) {
        harnessFailure("the end waited without limit");
    }
    termios after{};
    tcgetattr(slave, &after);
    if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag ||
        after.c_oflag != before.c_oflag)
        harnessFailure("the terminal was not given back");
    discardOutput();
}
