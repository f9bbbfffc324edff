// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"
#include "tests/terminal/terminal_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// The terminal session run in-process on a pseudo-terminal that the test owns:
// the test types into its master side and reads back, byte for byte, what the
// session wrote; it sets the window's size, delivers signals as the handlers
// would, and moves a clock that only the session's timed waits advance.
namespace {

using platform::ProgramPhase;
using terminal::SessionPorts;
using terminal::TerminalSession;

// Thrown where the product would end the process, and where the session would
// sleep until the terminal sends something: the test has nothing more to say.
struct ProcessEnded {
    int status;
};
struct WaitsForInput {};

const std::string mouseOff = "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l";
const std::string askAttributes = "\x1b[c";
const std::string leaveModes = "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[?1049l";
const std::string enterModes = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1000h\x1b[?1002h\x1b[?1003h"
                               "\x1b[?1006h\x1b[?2004h";
const std::string attributesAnswer = "\x1b[?62;22c";
const std::string tooSmallNotice = "\x1b[0m\x1b[2J\x1b[H"
                                   "The window is\r\n"
                                   "too small.\r\n"
                                   "It needs 80x25.";
// The same while the screen's last row is blank or the background.
const std::string tooSmallNoticeWithoutLastRow = "\x1b[0m\x1b[2J\x1b[H"
                                                 "The window is\r\n"
                                                 "too small.\r\n"
                                                 "It needs 80x24.";
const std::string fatalMessage = "No saved games present in current directory.\n";
const std::string prompt = "\nPress a key...\n";

using platform::buttonChangeReads;
constexpr int pixelsPerCell = 8;
constexpr uint16_t leftButton = 1;

// A screen's round as the core makes it: each widget reads the mouse once,
// and a round in which every read gave what the one before it gave ends in
// the wait for input.
constexpr int widgetsPerRound = 10;
void readRound(TerminalSession& session, std::vector<platform::MouseReading>& readings,
               bool keystrokeRead = false) {
    bool changed = readings.empty() || keystrokeRead;
    for (int i = 0; i < widgetsPerRound; ++i) {
        platform::MouseReading reading = session.readMouse();
        changed = changed || reading.buttons != readings.back().buttons ||
                  reading.x != readings.back().x || reading.y != readings.back().y;
        readings.push_back(reading);
    }
    if (!changed)
        session.waitForInput(false);
}

int64_t clockNow = 0;
int waits = 0;
int signalWhileWaiting = 0; // delivered when the session would wait without limit
int stops = 0;

int64_t clockStepPerLook = 0; // how far the clock moves each time it is read

int64_t now() {
    clockNow += clockStepPerLook;
    return clockNow;
}

// Bytes that the terminal sends at a time on the test's clock: a wait for
// input that would last until then ends with them.
struct Delivery {
    int64_t at;
    std::string bytes;
};
std::deque<Delivery> deliveries;
int deliveriesTo = -1; // the master side that they are typed into

// Until the bytes typed into the master side can be read on the slave side.
void awaitBytesOn(int slave, size_t size) {
    for (int look = 0; look < 1000; ++look) {
        int waiting = 0;
        if (ioctl(slave, FIONREAD, &waiting) == 0 && static_cast<size_t>(waiting) >= size)
            return;
        poll(nullptr, 0, 1);
    }
    ADD_FAILURE() << "the typed bytes did not reach the slave side";
}

int waitOnTheTestsClock(pollfd* watched, nfds_t count, int64_t timeoutNanoseconds) {
    ++waits;
    int ready = poll(watched, count, 0);
    if (ready != 0)
        return ready;
    if ((watched[0].events & POLLIN) != 0 && !deliveries.empty() &&
        (timeoutNanoseconds < 0 || clockNow + timeoutNanoseconds >= deliveries.front().at)) {
        Delivery next = deliveries.front();
        deliveries.pop_front();
        clockNow = std::max(clockNow, next.at);
        EXPECT_EQ(write(deliveriesTo, next.bytes.data(), next.bytes.size()),
                  static_cast<ssize_t>(next.bytes.size()));
        awaitBytesOn(watched[0].fd, next.bytes.size());
        return poll(watched, count, 0);
    }
    if (timeoutNanoseconds >= 0) {
        clockNow += timeoutNanoseconds;
        return 0;
    }
    if (signalWhileWaiting != 0) {
        terminal::noteSignal(signalWhileWaiting);
        signalWhileWaiting = 0;
        errno = EINTR;
        return -1;
    }
    throw WaitsForInput{};
}

void noHandlers() {}

// A stop that the shell continues at once.
void stopAndContinue() {
    ++stops;
    terminal::noteSignal(SIGCONT);
}

void endProcess(int status) {
    throw ProcessEnded{status};
}

// What the terminal's output processing makes of a text: each line feed
// arrives as carriage return and line feed.
std::string onTheTerminal(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    return shown;
}

// The text without its control sequences and carriage returns.
std::string plainText(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E))
                ++i;
        } else if (bytes[i] != '\r') {
            text += bytes[i];
        }
    }
    return text;
}

std::string mouseReport(int button, int column, int row, bool release) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
           std::to_string(row) + (release ? "m" : "M");
}

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        resize(80, 25);
    }
    ~PseudoTerminal() {
        close(slave);
        close(master);
    }

    void resize(int columns, int rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ioctl(master, TIOCSWINSZ, &size);
    }
    void type(const std::string& bytes) {
        EXPECT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // A pseudo-terminal passes typed bytes on to its slave side a moment
    // later: until then the slave's settings, echo among them, still apply to
    // them. Waits until at least `size` bytes can be read there.
    void awaitDelivery(size_t size) { awaitBytesOn(slave, size); }
    // Everything written since the last call.
    std::string output() {
        std::string bytes;
        char buffer[4096];
        ssize_t got;
        while ((got = read(master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(got));
        return bytes;
    }
    // The terminal stops taking output, as a frozen window or a stalled link.
    void stall() { tcflow(slave, TCOOFF); }
    termios settings() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }
    int statusFlags() const { return fcntl(slave, F_GETFL); }

    int master = -1;
    int slave = -1;
};

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalSessionTest : public ::testing::Test {
  public:
    void SetUp() override {
        setenv("TERM", "xterm", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("COLORTERM");
        terminal::takeSignalRequests();
        clockNow = 1000000000;
        clockStepPerLook = 0;
        waits = 0;
        signalWhileWaiting = 0;
        stops = 0;
        deliveries.clear();
        deliveriesTo = terminal.master;
        settingsBefore = terminal.settings();
        flagsBefore = terminal.statusFlags();
    }

    void open(int standardOutput, bool standardOutputIsTerminal) {
        SessionPorts ports{
            terminal.slave,      standardOutput, standardOutputIsTerminal, now,
            waitOnTheTestsClock, noHandlers,     stopAndContinue,          endProcess};
        session = std::make_unique<TerminalSession>(ports);
    }

    // As the Screen and the Mouse start and the entry names the phase.
    void start() {
        if (!session)
            open(terminal.slave, true);
        ASSERT_NE(session->readDisplayCombination(), 0);
        session->setTextMode3();
        session->loadGlyphSet();
        session->setCursorPosition(0, 0);
        ASSERT_TRUE(session->mouseReportable());
        session->resetMouse();
        session->showPointer();
        session->enterPhase(ProgramPhase::running);
        readUntilIdle();
        terminal.output();
    }

    // A screen's loop, from the wait in which the last one stopped: rounds of
    // mouse reads, until the session would sleep.
    std::vector<platform::MouseReading> readUntilIdle() {
        std::vector<platform::MouseReading> readings;
        try {
            session->waitForInput(false);
            for (;;)
                readRound(*session, readings);
        } catch (const WaitsForInput&) {
        }
        return readings;
    }

    void write(int row, int column, const std::string& text) {
        Cell* cells = session->displayMemory();
        for (size_t i = 0; i < text.size(); ++i)
            cells[row * screenColumns + column + static_cast<int>(i)] =
                static_cast<Cell>(0x1F00 | static_cast<uint8_t>(text[i]));
    }

    void showFatalMessage() {
        session->enterPhase(ProgramPhase::showingMessage);
        EXPECT_TRUE(session->writeStandardOutput(fatalMessage.data(), fatalMessage.size()));
        EXPECT_TRUE(session->writeStandardOutput(prompt.data(), prompt.size()));
    }

    // As the Screen's end does: the exit screen's rows in display memory, the
    // cursor below them, the phase named.
    void end() {
        session->setTextMode3();
        write(0, 0, "SIGN-OFF ROW ONE");
        write(1, 0, "SIGN-OFF ROW TWO");
        session->setCursorPosition(2, 0);
        session->enterPhase(ProgramPhase::ending);
    }

    void expectGivenBack() {
        EXPECT_TRUE(sameSettings(terminal.settings(), settingsBefore));
        EXPECT_EQ(terminal.statusFlags(), flagsBefore);
    }

    PseudoTerminal terminal;
    std::unique_ptr<TerminalSession> session;
    termios settingsBefore{};
    int flagsBefore = 0;
};

std::string exitRows(const std::string& shownBelow) {
    return std::string("SIGN-OFF ROW ONE") + std::string(64, ' ') + "\n" + "SIGN-OFF ROW TWO" +
           std::string(64, ' ') + "\n" + shownBelow;
}

TEST_F(TerminalSessionTest, TakesTheTerminalOnceTheScreensRun) {
    open(terminal.slave, true);
    session->readDisplayCombination();
    session->setTextMode3();
    EXPECT_EQ(terminal.output(), "");
    EXPECT_TRUE(sameSettings(terminal.settings(), settingsBefore));
    session->enterPhase(ProgramPhase::running);
    EXPECT_EQ(terminal.output().substr(0, enterModes.size()), enterModes);
    EXPECT_FALSE(sameSettings(terminal.settings(), settingsBefore));
    EXPECT_NE(terminal.statusFlags() & O_NONBLOCK, 0);
}

// Nothing goes out before the first screen but the modes; that screen comes
// as one frame over a clear in its own colours.
TEST_F(TerminalSessionTest, TheFirstFrameIsTheFirstScreen) {
    open(terminal.slave, true);
    session->readDisplayCombination();
    session->setTextMode3();
    session->loadGlyphSet();
    ASSERT_TRUE(session->mouseReportable());
    session->resetMouse();
    session->showPointer();
    session->enterPhase(ProgramPhase::running);
    EXPECT_EQ(terminal.output(), enterModes + askAttributes);
    Cell* cells = session->displayMemory();
    for (int i = 0; i < screenCells; ++i)
        cells[i] = 0x9FB0;
    write(3, 5, "HELLO");
    session->showPointer();
    readUntilIdle();
    std::string bytes = terminal.output();
    // xterm's terminfo entry says eight colours and back colour erase.
    EXPECT_EQ(bytes.substr(0, 16), "\x1b[0;1;37;44m\x1b[2J");
    EXPECT_EQ(bytes.find("\x1b[2J", 1), bytes.find("\x1b[2J")) << "cleared twice";
    terminal_test::Emulator window(80, 25);
    window.feed(bytes);
    EXPECT_EQ(window.fault, "");
    EXPECT_EQ(window.text(3, 5, 5), "HELLO");
    std::string texture;
    for (int column = 0; column < screenColumns; ++column)
        texture += "\u00b7";
    EXPECT_EQ(window.text(24, 0, 80), texture);
}

// Every way out gives the terminal back in one order: mouse reporting off and
// the terminal asked for its attributes, whose answer comes after the last
// report in flight; the reports up to the answer dropped; the modes and the
// settings as they were; then the exit screen on the normal screen with what
// standard output wrote below it, the prompt that a key answered left out.
TEST_F(TerminalSessionTest, GivesTheTerminalBackTheSameWayOnEveryWayOut) {
    struct WayOut {
        const char* name;
        std::function<void(TerminalSessionTest&)> leave;
        std::string shownBelow;
        std::string giveBack = mouseOff + askAttributes + leaveModes;
    };
    auto terminatedBy = [](int signalNumber) {
        return [signalNumber](TerminalSessionTest& test) {
            terminal::noteSignal(signalNumber);
            try {
                test.session->readMouse();
                ADD_FAILURE() << "the request did not end the program";
            } catch (const ProcessEnded& ended) {
                EXPECT_EQ(ended.status, 1);
            }
        };
    };
    const WayOut waysOut[] = {
        {"quit", [](TerminalSessionTest&) {}, ""},
        {"interrupt", terminatedBy(SIGINT), ""},
        {"termination", terminatedBy(SIGTERM), ""},
        {"hang-up", terminatedBy(SIGHUP), ""},
        {"quit signal", terminatedBy(SIGQUIT), ""},
        {"user signal", terminatedBy(SIGUSR1), ""},
        {"alarm", terminatedBy(SIGALRM), ""},
        {"processor time", terminatedBy(SIGXCPU), ""},
        {"fatal message and its key",
         [](TerminalSessionTest& test) {
             test.showFatalMessage();
             test.terminal.type("x");
             EXPECT_EQ(test.session->readKey(), 'x');
         },
         fatalMessage},
        {"message of a constructor",
         [](TerminalSessionTest& test) {
             const char text[] = "Insufficient memory to operate.\n";
             EXPECT_TRUE(test.session->writeStandardOutput(text, sizeof text - 1));
         },
         "Insufficient memory to operate.\n"},
    };
    for (const WayOut& way : waysOut) {
        SCOPED_TRACE(way.name);
        session.reset();
        start();
        way.leave(*this);
        terminal.output();
        std::string lateInput = mouseReport(35, 3, 3, false) + attributesAnswer;
        terminal.type(lateInput);
        terminal.awaitDelivery(lateInput.size());
        end();
        std::string bytes = terminal.output();
        ASSERT_EQ(bytes.substr(0, way.giveBack.size()), way.giveBack);
        EXPECT_EQ(plainText(bytes.substr(way.giveBack.size())), exitRows(way.shownBelow));
        expectGivenBack();
        EXPECT_EQ(terminal.output(), "") << "the end wrote more";
    }
}

TEST_F(TerminalSessionTest, ShowsTheNoticeInATooSmallWindowAndTheScreenAgainAfterIt) {
    start();
    write(3, 5, "HELLO");
    session->showPointer();
    readUntilIdle();
    terminal.output();
    struct Size {
        int columns, rows;
        bool fits;
    };
    for (Size size : {Size{79, 25, false}, Size{80, 24, true}, Size{80, 23, false},
                      Size{20, 10, false}, Size{80, 25, true}, Size{120, 40, true}}) {
        SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
        terminal.resize(size.columns, size.rows);
        terminal::noteSignal(SIGWINCH);
        readUntilIdle();
        std::string bytes = terminal.output();
        if (!size.fits) {
            EXPECT_EQ(bytes, tooSmallNoticeWithoutLastRow);
        } else {
            EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << "not cleared";
            EXPECT_NE(plainText(bytes).find("HELLO"), std::string::npos) << "not redrawn";
        }
    }
}

// A window of 24 rows leaves out the screen's last row while that row loses
// nothing by it; once it holds something the notice stands instead, until the
// row is the background again.
TEST_F(TerminalSessionTest, ShowsTheNoticeAt80x24WhileTheLastRowHoldsSomething) {
    start();
    write(3, 5, "HELLO");
    terminal.resize(80, 24);
    terminal::noteSignal(SIGWINCH);
    readUntilIdle();
    EXPECT_NE(plainText(terminal.output()).find("HELLO"), std::string::npos);
    write(24, 70, "ROW 25");
    session->showPointer();
    readUntilIdle();
    EXPECT_EQ(terminal.output(), tooSmallNotice);
    Cell* cells = session->displayMemory();
    for (int i = 24 * screenColumns; i < screenCells; ++i)
        cells[i] = 0x9FB0;
    session->showPointer();
    readUntilIdle();
    std::string bytes = terminal.output();
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << "not cleared";
    EXPECT_NE(plainText(bytes).find("HELLO"), std::string::npos) << "not redrawn";
    EXPECT_EQ(plainText(bytes).find("ROW 25"), std::string::npos);
}

// A larger window shows the screen in its middle, the rest of it in the
// terminal's own colours; the pointer is where the terminal reports it on the
// screen, kept to the screen's edges outside it.
TEST_F(TerminalSessionTest, ShowsTheScreenInTheMiddleOfALargerWindowWhereThePointerFollows) {
    start();
    write(3, 5, "HELLO");
    terminal.resize(100, 40);
    terminal::noteSignal(SIGWINCH);
    readUntilIdle();
    std::string bytes = terminal.output();
    ASSERT_EQ(bytes.substr(0, 8), "\x1b[0m\x1b[2J");
    terminal_test::Emulator window(100, 40);
    window.feed(bytes);
    EXPECT_EQ(window.fault, "");
    EXPECT_EQ(window.text(10, 15, 5), "HELLO") << "not at row 11, column 16";
    EXPECT_EQ(window.text(7, 10, 80), std::string(80, ' ')) << "the screen's first row";
    EXPECT_EQ(window.at(7, 10).background, "40");
    EXPECT_EQ(window.at(7, 9).background, "") << "the window around the screen";
    EXPECT_EQ(window.at(32, 10).background, "") << "the window below the screen";
    struct Case {
        int column, row;
        int screenColumn, screenRow;
    } cases[] = {{11, 8, 1, 1}, {16, 11, 6, 4}, {90, 32, 80, 25}, {1, 1, 1, 1}, {100, 40, 80, 25}};
    for (const Case& c : cases) {
        terminal.type(mouseReport(0, c.column, c.row, false) +
                      mouseReport(0, c.column, c.row, true));
        std::vector<platform::MouseReading> readings = readUntilIdle();
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings.front().buttons, leftButton);
        EXPECT_EQ(readings.back().x, (c.screenColumn - 1) * pixelsPerCell) << c.column;
        EXPECT_EQ(readings.back().y, (c.screenRow - 1) * pixelsPerCell) << c.row;
    }
    terminal.resize(82, 27);
    terminal::noteSignal(SIGWINCH);
    readUntilIdle();
    terminal_test::Emulator smaller(82, 27);
    smaller.feed(terminal.output());
    EXPECT_EQ(smaller.text(4, 6, 5), "HELLO") << "not centred again at row 5, column 7";
}

// While the message waits for its key it stands only on the terminal: a
// resize that keeps the screen where it stands leaves it to the terminal; the
// notice, a stop and a window that puts the screen elsewhere take it away, so
// it is written again after them, its lines from the screen's first column.
TEST_F(TerminalSessionTest, KeepsAFatalMessageAcrossAResizeAndAStop) {
    start();
    showFatalMessage();
    std::string shown = terminal.output();
    std::string message = onTheTerminal(fatalMessage + prompt);
    ASSERT_GE(shown.size(), message.size());
    EXPECT_EQ(shown.substr(shown.size() - message.size()), message);

    struct Step {
        const char* what;
        std::function<void(PseudoTerminal&)> act;
        bool redrawn;
        std::string shown = std::string(); // the message as written again; empty: as at first
    };
    const Step steps[] = {
        {"a window that keeps the screen in place",
         [](PseudoTerminal& t) {
             t.resize(81, 26);
             terminal::noteSignal(SIGWINCH);
         },
         false},
        {"a larger window",
         [](PseudoTerminal& t) {
             t.resize(100, 30);
             terminal::noteSignal(SIGWINCH);
         },
         true,
         onTheTerminal("No saved games present in current directory.\n\x1b[11G\n\x1b[11G"
                       "Press a key...\n\x1b[11G")},
        {"a window too small",
         [](PseudoTerminal& t) {
             t.resize(40, 10);
             terminal::noteSignal(SIGWINCH);
         },
         false},
        {"the window large enough again",
         [](PseudoTerminal& t) {
             t.resize(80, 25);
             terminal::noteSignal(SIGWINCH);
         },
         true},
        {"a stop and the continue", [](PseudoTerminal&) { terminal::noteSignal(SIGTSTP); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(terminal);
        EXPECT_THROW(session->readKey(), WaitsForInput);
        std::string bytes = terminal.output();
        if (step.redrawn) {
            const std::string& expected = step.shown.empty() ? message : step.shown;
            ASSERT_GE(bytes.size(), expected.size());
            EXPECT_EQ(bytes.substr(bytes.size() - expected.size()), expected);
        } else {
            EXPECT_EQ(bytes.find("No saved games"), std::string::npos);
        }
    }
    EXPECT_EQ(stops, 1);
    terminal.type("x");
    EXPECT_EQ(session->readKey(), 'x');
    end();
    EXPECT_EQ(plainText(terminal.output()),
              plainText(mouseOff + askAttributes + leaveModes) + exitRows(fatalMessage));
}

// A message longer than the session holds reaches the terminal whole as it
// comes; the end shows its newest part again, that of the end, without the
// prompt that the key answered.
TEST_F(TerminalSessionTest, ShowsTheNewestPartOfAMessageTooLongToHoldBelowTheExitScreen) {
    constexpr size_t held = 4096;
    start();
    session->enterPhase(ProgramPhase::showingMessage);
    std::string lines;
    for (int line = 1000; lines.size() < held + held / 2; ++line)
        lines += "line " + std::to_string(line) + "\n";
    EXPECT_TRUE(session->writeStandardOutput(lines.data(), lines.size()));
    EXPECT_TRUE(session->writeStandardOutput(prompt.data(), prompt.size()));
    std::string shown = terminal.output();
    EXPECT_NE(shown.find("line 1000"), std::string::npos);
    terminal.type("x");
    EXPECT_EQ(session->readKey(), 'x');
    end();
    std::string kept = (lines + prompt).substr(lines.size() + prompt.size() - held);
    kept.resize(kept.size() - prompt.size());
    EXPECT_EQ(plainText(terminal.output()),
              plainText(mouseOff + askAttributes + leaveModes) + exitRows(kept));
}

// Wherever standard output goes, the message stands on the terminal while it
// waits for its key, and standard output still receives it.
TEST_F(TerminalSessionTest, ShowsAFatalMessageOnTheTerminalWhereverStandardOutputGoes) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    struct Output {
        const char* name;
        int fd;
        bool terminal;
        bool written;
    };
    // A message that stands on the terminal counts as written, even where
    // standard output fails: a stream told otherwise may lose what follows.
    for (Output output :
         {Output{"a pipe", pipeEnds[1], false, true}, Output{"a full device", full, false, true}}) {
        SCOPED_TRACE(output.name);
        session.reset();
        open(output.fd, output.terminal);
        start();
        session->enterPhase(ProgramPhase::showingMessage);
        EXPECT_EQ(session->writeStandardOutput(fatalMessage.data(), fatalMessage.size()),
                  output.written);
        std::string bytes = terminal.output();
        std::string message = onTheTerminal(fatalMessage);
        ASSERT_GE(bytes.size(), message.size());
        EXPECT_EQ(bytes.substr(bytes.size() - message.size()), message);
        end();
        EXPECT_NE(plainText(terminal.output()).find(fatalMessage), std::string::npos)
            << "not below the exit screen";
    }
    char received[256] = {};
    EXPECT_EQ(read(pipeEnds[0], received, sizeof received),
              static_cast<ssize_t>(fatalMessage.size()));
    EXPECT_EQ(std::string(received), fatalMessage);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(full);
}

// A press and its release that come in one read are each seen for a whole
// widget round. The reads cost no wait until a round after them has found
// nothing new, though the clock moves on as they look at it, whether the
// frame changes or not; a screen that kept changing would hear from the
// terminal once a frame interval.
TEST_F(TerminalSessionTest, AButtonChangeLastsAWholeWidgetRound) {
    struct Click {
        const char* where;
        int column, row;
    };
    start();
    clockStepPerLook = 1000000; // a millisecond a look: the round takes several frame intervals
    for (Click click : {Click{"away from the pointer", 10, 5}, Click{"where it is", 10, 5}}) {
        SCOPED_TRACE(click.where);
        terminal.type(mouseReport(0, click.column, click.row, false) +
                      mouseReport(0, click.column, click.row, true));
        waits = 0;
        std::vector<platform::MouseReading> readings = readUntilIdle();
        ASSERT_GT(readings.size(), static_cast<size_t>(2 * widgetsPerRound));
        size_t first = 0;
        while (first < readings.size() && readings[first].buttons != leftButton)
            ++first;
        size_t pressed = 0;
        while (first + pressed < readings.size() && readings[first + pressed].buttons == leftButton)
            ++pressed;
        // A whole round, and no longer than the reads of a round can be.
        EXPECT_GE(pressed, static_cast<size_t>(widgetsPerRound));
        EXPECT_LE(pressed, static_cast<size_t>(buttonChangeReads));
        EXPECT_EQ(readings.back().buttons, 0);
        EXPECT_EQ(readings.back().x, (click.column - 1) * pixelsPerCell);
        EXPECT_EQ(readings.back().y, (click.row - 1) * pixelsPerCell);
        // One wait brought the reports, one would sleep, and each of the two
        // changes had one look a frame interval after it.
        EXPECT_LE(waits, 4) << "the reads waited " << waits << " times";
    }
}

TEST_F(TerminalSessionTest, EndsWhenTheTerminalHangsUp) {
    start();
    close(terminal.master);
    terminal.master = -1;
    try {
        readUntilIdle();
        ADD_FAILURE() << "the hang-up did not end the program";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    end();
}

// A terminal that takes no more output while the program is asked to end:
// the write gives up, the program ends, the give-back drops what cannot be
// written and puts the settings back at once.
TEST_F(TerminalSessionTest, EndsOnATerminateRequestWhileOutputIsBlocked) {
    start();
    terminal.stall();
    write(10, 10, "A CHANGE THAT MUST GO OUT");
    session->showPointer();
    signalWhileWaiting = SIGTERM;
    try {
        readUntilIdle();
        ADD_FAILURE() << "the request did not end the program";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    EXPECT_EQ(signalWhileWaiting, 0) << "the write did not wait for the terminal";
    end();
    expectGivenBack();
    tcflow(terminal.slave, TCOON);
}

// The chooser's count of the saved games it reads goes out while it reads no
// input; a Ctrl-C meanwhile ends the program there.
TEST_F(TerminalSessionTest, ShowsDisplayMemoryNowWhenTheCoreSaysSoAndServesASignalThen) {
    start();
    write(1, 9, "Reading saved games... 50");
    session->hidePointer();
    session->showPointer();
    session->showFrameNow();
    EXPECT_EQ(plainText(terminal.output()), "Reading saved games... 50");
    terminal::noteSignal(SIGINT);
    try {
        session->showFrameNow();
        ADD_FAILURE() << "Ctrl-C did not end the program";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    end();
    expectGivenBack();
}

// A screen's loop as far as keys go: one keystroke read a round, then the
// widgets' mouse reads; 0 once the session would sleep with no key typed.
uint16_t nextKeystroke(TerminalSession& session) {
    std::vector<platform::MouseReading> readings;
    try {
        for (;;) {
            if (uint16_t keystroke = session.readKeystrokeIfTyped())
                return keystroke;
            readRound(session, readings);
        }
    } catch (const WaitsForInput&) {
    }
    return 0;
}

// Keys come to the program as the BIOS gives them, a lone escape once its
// wait is over, and a read does not sleep while a key waits to be read.
TEST_F(TerminalSessionTest, HandsOutTypedKeysAsBiosKeystrokes) {
    start();
    terminal.type("\x1b[Bq\r");
    EXPECT_EQ(nextKeystroke(*session), 0x5000);
    EXPECT_EQ(nextKeystroke(*session), 0x1071);
    EXPECT_EQ(nextKeystroke(*session), 0x1C0D);
    EXPECT_EQ(nextKeystroke(*session), 0);

    terminal.type("\x1b");
    EXPECT_EQ(nextKeystroke(*session), 0x011B);
    EXPECT_EQ(nextKeystroke(*session), 0);

    // The round that took a key in does not wait, so that the screen reads it
    // in the next; a key left unread, as while a widget holds control with a
    // button down, does not keep the program awake.
    terminal.type("y");
    EXPECT_NO_THROW(session->waitForInput(false)) << "the key ends the wait";
    EXPECT_NO_THROW(session->waitForInput(false)) << "the round after it";
    EXPECT_THROW(session->waitForInput(false), WaitsForInput) << "the key unread";
    EXPECT_EQ(session->readKeystrokeIfTyped(), 0x1579);
}

TEST_F(TerminalSessionTest, DropsTheKeysTypedBeforeAFatalMessage) {
    start();
    terminal.type("q");
    session->readMouse();
    terminal.type("\x1b[A");
    showFatalMessage();
    session->discardTypedKeys();
    EXPECT_EQ(session->readKeystrokeIfTyped(), 0);
    terminal.type("x");
    EXPECT_EQ(session->readKey(), 'x');
}

// A key typed while the program is busy (a slow save) before the message that
// the work ends on stands answers nothing, whatever comes between; nor does a
// key typed while the too-small notice covers the message: the key that
// answers is one typed once the message is seen.
TEST_F(TerminalSessionTest, OnlyAKeyTypedOnceTheMessageIsSeenAnswersIt) {
    struct Case {
        const char* name;
        std::function<void(PseudoTerminal&)> between;
    };
    const Case cases[] = {
        {"nothing", [](PseudoTerminal&) {}},
        {"a resize",
         [](PseudoTerminal& t) {
             t.resize(100, 30);
             terminal::noteSignal(SIGWINCH);
         }},
        {"a resize that keeps the screen in place",
         [](PseudoTerminal& t) {
             t.resize(81, 26);
             terminal::noteSignal(SIGWINCH);
         }},
        {"a stop and the continue", [](PseudoTerminal&) { terminal::noteSignal(SIGTSTP); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.resize(80, 25);
        session.reset();
        start();
        terminal.type("q");
        terminal.awaitDelivery(1);
        c.between(terminal);
        showFatalMessage();
        session->discardTypedKeys();
        EXPECT_THROW(session->readKey(), WaitsForInput);
        terminal.type("x");
        EXPECT_EQ(session->readKey(), 'x');
    }

    SCOPED_TRACE("a key typed while the notice covers the message");
    terminal.resize(80, 25);
    session.reset();
    start();
    showFatalMessage();
    session->discardTypedKeys();
    terminal.resize(40, 10);
    terminal::noteSignal(SIGWINCH);
    terminal.type("q");
    terminal.awaitDelivery(1);
    EXPECT_THROW(session->readKey(), WaitsForInput);
    terminal.type("r");
    terminal.awaitDelivery(1);
    terminal.resize(80, 25);
    terminal::noteSignal(SIGWINCH);
    EXPECT_THROW(session->readKey(), WaitsForInput);
    EXPECT_NE(terminal.output().find("No saved games"), std::string::npos);
    terminal.type("x");
    EXPECT_EQ(session->readKey(), 'x');
}

TEST_F(TerminalSessionTest, GivesTheWheelsTurnsOnceEnabled) {
    start();
    terminal.type(mouseReport(65, 10, 5, false));
    EXPECT_EQ(readUntilIdle().front().buttons, 0) << "no wheel before it is enabled";
    ASSERT_TRUE(session->enableMouseWheel());
    terminal.type(mouseReport(65, 10, 5, false) + mouseReport(65, 10, 5, false) +
                  mouseReport(64, 12, 5, false));
    std::vector<platform::MouseReading> readings = readUntilIdle();
    ASSERT_GE(readings.size(), static_cast<size_t>(2 * widgetsPerRound + 1));
    EXPECT_EQ(readings[0].buttons, 0x0200);
    // The next turn, made on another cell, waits for a whole round, so that
    // every widget has read with the pointer where the first was made.
    size_t next = 1;
    while (next < readings.size() && readings[next].x == (10 - 1) * pixelsPerCell) {
        EXPECT_EQ(readings[next].buttons, 0);
        ++next;
    }
    EXPECT_GE(next, static_cast<size_t>(widgetsPerRound));
    ASSERT_LT(next, readings.size());
    EXPECT_EQ(readings[next].buttons, 0xFF00);
    EXPECT_EQ(readings[next].x, (12 - 1) * pixelsPerCell);
    EXPECT_EQ(readings.back().buttons, 0);
}

// The mouse follows what the terminal sends, whatever TERM says: until a
// report arrives no pointer stands still on the screen; once one does, the
// pointer is drawn where it points and the wheel turns.
TEST_F(TerminalSessionTest, ThePointerAndTheWheelComeWithTheFirstMouseReport) {
    const std::string pointerColours = "\x1b[37m\x1b[47m";
    for (const char* term : {"linux", "xterm", "ansi"}) {
        SCOPED_TRACE(term);
        setenv("TERM", term, 1);
        session.reset();
        open(terminal.slave, true);
        ASSERT_NE(session->readDisplayCombination(), 0);
        session->setTextMode3();
        session->loadGlyphSet();
        EXPECT_TRUE(session->mouseReportable());
        session->resetMouse();
        EXPECT_TRUE(session->enableMouseWheel());
        session->showPointer();
        session->enterPhase(ProgramPhase::running);
        EXPECT_NE(terminal.output().find("\x1b[?1006h"), std::string::npos);
        Cell* cells = session->displayMemory();
        for (int i = 0; i < screenCells; ++i)
            cells[i] = 0x0020;
        session->showPointer();
        readUntilIdle();
        EXPECT_EQ(terminal.output().find("\x1b[0;37;47m"), std::string::npos)
            << "a pointer is drawn before any report";
        terminal.type(mouseReport(35, 10, 5, false) + mouseReport(65, 10, 5, false));
        std::vector<platform::MouseReading> readings = readUntilIdle();
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings.front().buttons, 0x0100) << "the wheel's turn";
        terminal_test::Emulator window(80, 25);
        window.feed(terminal.output());
        EXPECT_EQ(window.at(4, 9).background, "47") << "no pointer at the report's cell";
    }
}

// Ctrl-L has the whole screen written again over whatever the terminal shows
// by then, on a screen, under a fatal message and under the too-small
// notice; it is no key of the program's.
TEST_F(TerminalSessionTest, CtrlLWritesTheWholeScreenAgainInEveryState) {
    struct State {
        const char* name;
        std::function<void(TerminalSessionTest&)> enter;
        std::function<void(TerminalSessionTest&)> poll;
        std::string shown;
    };
    auto readMouse = [](TerminalSessionTest& test) { test.readUntilIdle(); };
    auto awaitKey = [](TerminalSessionTest& test) {
        EXPECT_THROW(test.session->readKey(), WaitsForInput);
    };
    const State states[] = {
        {"a screen", [](TerminalSessionTest&) {}, readMouse, "HELLO"},
        {"a fatal message", [](TerminalSessionTest& test) { test.showFatalMessage(); }, awaitKey,
         "No saved games"},
        {"the too-small notice",
         [](TerminalSessionTest& test) {
             test.terminal.resize(60, 20);
             terminal::noteSignal(SIGWINCH);
             test.readUntilIdle();
         },
         readMouse, "too small"},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        session.reset();
        terminal.resize(80, 25);
        start();
        write(3, 5, "HELLO");
        session->showPointer();
        readUntilIdle();
        state.enter(*this);
        terminal.output();
        terminal.type("\x0c");
        state.poll(*this);
        std::string bytes = terminal.output();
        EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << "not cleared: " << bytes;
        EXPECT_NE(plainText(bytes).find(state.shown), std::string::npos) << "not written again";
        EXPECT_EQ(session->readKeystrokeIfTyped(), 0) << "Ctrl-L counted as a key";
    }
}

} // namespace

namespace {

// A widget that keeps control while a button is held: it reads the mouse
// until the buttons are up, at most `reads` times. The reads it took, or -1.
int holdUntilReleased(TerminalSession& session, int reads) {
    std::vector<platform::MouseReading> readings;
    for (int read = 1; read <= reads; ++read) {
        platform::MouseReading reading = session.readMouse();
        if (reading.buttons == 0)
            return read;
        if (!readings.empty() && reading.buttons == readings.back().buttons &&
            reading.x == readings.back().x && reading.y == readings.back().y)
            session.waitForInput(false);
        readings.push_back(reading);
    }
    return -1;
}

// A key typed while a widget holds control with a button down neither stops
// the release from being read nor is lost: it waits for the screen's next
// round.
TEST_F(TerminalSessionTest, AKeyTypedWhileAButtonIsHeldWaitsForTheRelease) {
    start();
    std::string pressAndKey = mouseReport(0, 15, 4, false) + "x";
    terminal.type(pressAndKey);
    terminal.awaitDelivery(pressAndKey.size());
    session->waitForInput(false);
    ASSERT_EQ(holdUntilReleased(*session, 1), -1) << "the press was not read";
    std::string release = mouseReport(0, 15, 4, true);
    terminal.type(release);
    terminal.awaitDelivery(release.size());
    int reads = holdUntilReleased(*session, 100000);
    EXPECT_NE(reads, -1) << "the release was never read";
    EXPECT_LE(reads, buttonChangeReads * 2);
    EXPECT_EQ(session->readKeystrokeIfTyped(), 0x2D78);
    EXPECT_EQ(session->readKeystrokeIfTyped(), 0);
}

// Keys typed faster than the screens read them wait as in the PC's keyboard
// buffer, fifteen of them; the rest are dropped.
TEST_F(TerminalSessionTest, KeepsFifteenKeysTypedAheadAndDropsTheRest) {
    start();
    std::string keys;
    for (int i = 0; i < 4000; ++i)
        keys += static_cast<char>('a' + i % 26);
    terminal.type(keys);
    terminal.awaitDelivery(keys.size());
    session->waitForInput(false);
    std::string got;
    while (uint16_t keystroke = session->readKeystrokeIfTyped())
        got += static_cast<char>(keystroke & 0xFF);
    EXPECT_EQ(got, keys.substr(0, 15));
}

// What a screen's loop gets until the session would sleep: the keystrokes,
// and the mouse readings of its widgets.
struct LoopInput {
    std::vector<uint16_t> keystrokes;
    std::vector<platform::MouseReading> readings;
};
LoopInput runScreenLoop(TerminalSession& session) {
    LoopInput got;
    try {
        session.waitForInput(false);
        for (;;) {
            uint16_t keystroke = session.readKeystrokeIfTyped();
            if (keystroke != 0)
                got.keystrokes.push_back(keystroke);
            readRound(session, got.readings, keystroke != 0);
        }
    } catch (const WaitsForInput&) {
    }
    return got;
}

// Reports split across reads, the pieces closer together than the escape
// wait: read whole however many pieces there are, wherever one read ends a
// sequence and begins the next; only a real Escape key waits for its time.
TEST_F(TerminalSessionTest, ReadsASplitReportWholeAtAnySpacingBelowTheEscapeWait) {
    constexpr int64_t millisecond = 1000000;
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        int64_t spacing;
        std::vector<uint16_t> keystrokes;
        uint16_t buttonsSeen; // the buttons of some reading
        uint16_t x, y;        // the pointer at the end
    };
    const Case cases[] = {
        {"a read that ends one report and begins the next",
         {"\x1b[<35;", "3;3M\x1b[<35;", "3;3M"},
         30 * millisecond,
         {},
         0,
         16,
         16},
        {"a report, then an arrow key split after its escape",
         {"\x1b[<35;", "3;3M\x1b", "[B"},
         30 * millisecond,
         {0x5000},
         0,
         16,
         16},
        {"a press in three pieces, longer than the wait in all",
         {"\x1b[<0;1", "0;5", "M", "\x1b[<0;10;5m"},
         40 * millisecond,
         {},
         1,
         72,
         32},
        {"a lone escape, then a report after the wait",
         {"\x1b", "\x1b[<35;4;4M"},
         60 * millisecond,
         {0x011B},
         0,
         24,
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.reset();
        start();
        int64_t at = clockNow;
        for (const std::string& piece : c.pieces) {
            at += c.spacing;
            deliveries.push_back({at, piece});
        }
        LoopInput got = runScreenLoop(*session);
        EXPECT_TRUE(deliveries.empty());
        EXPECT_EQ(got.keystrokes, c.keystrokes);
        bool seen = c.buttonsSeen == 0;
        for (const platform::MouseReading& reading : got.readings)
            seen = seen || reading.buttons == c.buttonsSeen;
        EXPECT_TRUE(seen) << "no reading with the buttons " << c.buttonsSeen;
        ASSERT_FALSE(got.readings.empty());
        EXPECT_EQ(got.readings.back().x, c.x);
        EXPECT_EQ(got.readings.back().y, c.y);
        EXPECT_EQ(got.readings.back().buttons, 0);
    }
}

// Text pasted between the marks that the program asks for, and the strings
// of the terminal however long, are never taken for keys.
TEST_F(TerminalSessionTest, TakesNoKeysFromPastedTextOrTerminalStrings) {
    const std::string cases[] = {
        "\x1b[200~qy\r\x1b[201~",
        "\x1b]0;" + std::string(600, 'a') + "qy\x07",
        "\x1bP" + std::string(3000, 'q') + "\x1b\\",
    };
    start();
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 12)));
        terminal.type(bytes + "n");
        terminal.awaitDelivery(bytes.size() + 1);
        EXPECT_EQ(runScreenLoop(*session).keystrokes, std::vector<uint16_t>{0x316E});
    }
}

// The terminal is asked for its attributes at the start and at the end. The
// end waits for every answer still to come, over a link as slow as seconds,
// so that none is left for the shell; a terminal that never answered the
// start's question in all that time is not asked again.
TEST_F(TerminalSessionTest, AwaitsEveryAnswerOfTheTerminalBeforeGivingItBack) {
    constexpr int64_t millisecond = 1000000;
    struct Case {
        const char* name;
        bool answersAtStart;
        int64_t runFor;                 // between the start and the end
        std::vector<int64_t> answersAt; // after the end began
        std::string giveBack;
    };
    const Case cases[] = {
        {"an answer 400 ms late",
         true,
         0,
         {400 * millisecond},
         mouseOff + askAttributes + leaveModes},
        {"an answer 1.9 s late",
         true,
         0,
         {1900 * millisecond},
         mouseOff + askAttributes + leaveModes},
        {"a quick end on a slow link: both answers still to come",
         false,
         0,
         {1800 * millisecond, 1900 * millisecond},
         mouseOff + askAttributes + leaveModes},
        {"a slow terminal that answers one question 2.5 s after the other",
         false,
         0,
         {2500 * millisecond, 5000 * millisecond},
         mouseOff + askAttributes + leaveModes},
        {"a terminal that does not answer", false, 3000 * millisecond, {}, mouseOff + leaveModes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.reset();
        start();
        if (c.answersAtStart) {
            terminal.type(attributesAnswer);
            terminal.awaitDelivery(attributesAnswer.size());
            readUntilIdle();
        }
        clockNow += c.runFor;
        terminal.output();
        for (int64_t at : c.answersAt)
            deliveries.push_back({clockNow + at, mouseReport(35, 3, 3, false) + attributesAnswer});
        int64_t endBegan = clockNow;
        end();
        EXPECT_TRUE(deliveries.empty()) << "an answer came after the end";
        int64_t lastAnswer = c.answersAt.empty() ? 0 : c.answersAt.back();
        EXPECT_EQ(clockNow - endBegan, lastAnswer) << "the end waited for nothing";
        std::string bytes = terminal.output();
        EXPECT_EQ(bytes.substr(0, c.giveBack.size()), c.giveBack);
        expectGivenBack();
    }
}

// A check that fails before the terminal is taken: its message reaches the
// terminal wherever standard output goes, and a terminal that cannot draw
// gets that message and no control sequence at all.
TEST_F(TerminalSessionTest, AMessageBeforeTheTerminalIsTakenStandsOnItAlone) {
    const std::string noVga = "This program requires a system with a VGA compatible monitor.\n";
    const std::string noMemory = "Insufficient memory to operate.\n";
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    struct Case {
        const char* name;
        const char* term;
        bool lackOfMemory;
    } cases[] = {{"a terminal that cannot draw", "dumb", false},
                 {"memory lacking before the terminal is taken", "xterm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("TERM", c.term, 1);
        session.reset();
        open(full, false);
        const std::string& text = c.lackOfMemory ? noMemory : noVga;
        if (!c.lackOfMemory) {
            EXPECT_EQ(session->readDisplayCombination(), 0);
        }
        session->writeStandardOutput(text.data(), text.size());
        session->setTextMode3();
        session->setCursorPosition(20, 0);
        session->enterPhase(ProgramPhase::ending);
        std::string bytes = terminal.output();
        EXPECT_NE(bytes.find(onTheTerminal(text)), std::string::npos) << "not on the terminal";
        if (!c.lackOfMemory) {
            EXPECT_EQ(bytes, onTheTerminal(text));
        }
        expectGivenBack();
    }
    close(full);
}

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZERS_LINKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZERS_LINKED 1
#endif
#endif
#ifdef SANITIZERS_LINKED
// A fault that a sanitizer finds ends the program with the terminal given
// back, as a crash does.
TEST_F(TerminalSessionTest, AFaultThatASanitizerFindsGivesTheTerminalBack) {
    EXPECT_EXIT(
        {
            terminal::installSignalHandlers();
            start();
            volatile int count = INT_MAX;
            count = count + 1;
            _exit(0);
        },
        [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
        "signed integer overflow");
    EXPECT_TRUE(sameSettings(terminal.settings(), settingsBefore));
    EXPECT_NE(terminal.output().find(leaveModes), std::string::npos);
}
#endif

} // namespace
