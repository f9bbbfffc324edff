// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/windows/console_session.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"
#include "platform/keyboard.h"
#include "platform/terminal/frame_writer.h"
#include "platform/video_bios.h"
#include "platform/windows/control_handler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace windows {
namespace {

using platform::blankCell;
using terminal::GlyphSet;
constexpr WORD messageAttribute = attrLightGreyOnBlack;

constexpr int64_t nanosecondsPerSecond = 1000000000;
constexpr int64_t nanosecondsPerMillisecond = 1000000;

constexpr DWORD recordsPerRead = 64;
constexpr int readsPerInput = 64; // a console that never stops sending still lets the read end

// The wheel's one notch, in the console's units.
constexpr int wheelDelta = 120;
// The xterm button codes that the mouse queue takes.
constexpr int xtermMotion = 32;
constexpr int xtermNoButton = 3;
constexpr int xtermWheelUp = 64;
constexpr int xtermWheelDown = 65;
// The console's button bits with their xterm numbers: left, middle, right.
constexpr DWORD consoleButtons[] = {FROM_LEFT_1ST_BUTTON_PRESSED, FROM_LEFT_2ND_BUTTON_PRESSED,
                                    RIGHTMOST_BUTTON_PRESSED};
// Ctrl-C as a character, where the console passes it as a key.
constexpr wchar_t controlC = 0x03;

// Short lines, so that the notice still reads in a narrow window; the size it
// names is the one that shows what the screen holds now.
constexpr const wchar_t* noticeLines[] = {L"The window is", L"too small."};
constexpr const wchar_t* sizeWithLastRow = L"It needs 80x25.";
constexpr const wchar_t* sizeWithoutLastRow = L"It needs 80x24.";

volatile LONG endRequested = 0;
HANDLE wakeEvent = nullptr;

// On the console's own thread. Ctrl-C and Ctrl-Break are answered at once;
// the process ends at the program's next read or wait. A closed window or an
// ending session ends the process once the handler returns: it waits for the
// program, whose end ends it too.
BOOL WINAPI onControl(DWORD event) {
    InterlockedExchange(&endRequested, 1);
    if (wakeEvent != nullptr)
        SetEvent(wakeEvent);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

struct GlyphPoints {
    wchar_t program[256], standard[256], track;
};

const GlyphPoints& glyphPoints() {
    static const GlyphPoints points = [] {
        GlyphPoints p{};
        for (int code = 0; code < 256; ++code) {
            uint8_t character = static_cast<uint8_t>(code);
            p.program[code] = terminal::glyphCodePoint(
                terminal::glyphText(character, GlyphSet::program, terminal::GlyphEncoding::utf8));
            p.standard[code] = terminal::glyphCodePoint(
                terminal::glyphText(character, GlyphSet::standard, terminal::GlyphEncoding::utf8));
        }
        p.track =
            terminal::glyphCodePoint(terminal::scrollBarTrackText(terminal::GlyphEncoding::utf8));
        return p;
    }();
    return points;
}

// What an xterm sends for the keys that have no character of their own, so
// that the terminal's parser makes of them the keystrokes it makes there.
const char* sequenceOfKey(WORD virtualKey, DWORD modifiers) {
    switch (virtualKey) {
    case VK_UP:
        return "\x1b[A";
    case VK_DOWN:
        return "\x1b[B";
    case VK_RIGHT:
        return "\x1b[C";
    case VK_LEFT:
        return "\x1b[D";
    case VK_CLEAR:
        return "\x1b[E";
    case VK_HOME:
        return "\x1b[H";
    case VK_END:
        return "\x1b[F";
    case VK_INSERT:
        return "\x1b[2~";
    case VK_DELETE:
        return "\x1b[3~";
    case VK_PRIOR:
        return "\x1b[5~";
    case VK_NEXT:
        return "\x1b[6~";
    case VK_TAB:
        return (modifiers & SHIFT_PRESSED) != 0 ? "\x1b[Z" : nullptr;
    case VK_F1:
        return "\x1bOP";
    case VK_F2:
        return "\x1bOQ";
    case VK_F3:
        return "\x1bOR";
    case VK_F4:
        return "\x1bOS";
    case VK_F5:
        return "\x1b[15~";
    case VK_F6:
        return "\x1b[17~";
    case VK_F7:
        return "\x1b[18~";
    case VK_F8:
        return "\x1b[19~";
    case VK_F9:
        return "\x1b[20~";
    case VK_F10:
        return "\x1b[21~";
    case VK_F11:
        return "\x1b[23~";
    case VK_F12:
        return "\x1b[24~";
    default:
        return nullptr;
    }
}

// A character of the Basic Multilingual Plane in UTF-8; none for a surrogate.
size_t utf8Of(wchar_t character, char* text) {
    unsigned point = character;
    if (point < 0x80) {
        text[0] = static_cast<char>(point);
        return 1;
    }
    if (point < 0x800) {
        text[0] = static_cast<char>(0xC0 | point >> 6);
        text[1] = static_cast<char>(0x80 | (point & 0x3F));
        return 2;
    }
    if (point >= 0xD800 && point <= 0xDFFF)
        return 0;
    text[0] = static_cast<char>(0xE0 | point >> 12);
    text[1] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
    text[2] = static_cast<char>(0x80 | (point & 0x3F));
    return 3;
}

bool sameReading(const platform::MouseReading& a, const platform::MouseReading& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y;
}

bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

int64_t performanceCounterNanoseconds() {
    static const int64_t countsPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<int64_t>(static_cast<__int128>(now.QuadPart) * nanosecondsPerSecond /
                                countsPerSecond);
}

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

SMALL_RECT rectangleOf(int columns, int rows) {
    return SMALL_RECT{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
}

} // namespace

void consoleCells(const Cell* display, GlyphSet set, CHAR_INFO* cells) {
    const GlyphPoints& points = glyphPoints();
    const wchar_t* glyphs = set == GlyphSet::program ? points.program : points.standard;
    for (int i = 0; i < screenCells; ++i) {
        cells[i].Char.UnicodeChar = glyphs[display[i] & 0xFF];
        cells[i].Attributes = static_cast<WORD>(display[i] >> 8);
    }
    if (set != GlyphSet::program)
        return;
    // A light shade in the column below an up arrow, in the arrow's colours,
    // with nothing but shades and the thumb's blocks between, is a track.
    for (int column = 0; column < screenColumns; ++column) {
        int barAttribute = -1;
        for (int i = column; i < screenCells; i += screenColumns) {
            uint8_t character = static_cast<uint8_t>(display[i] & 0xFF);
            int attribute = display[i] >> 8;
            bool onBar = (character == glyphLightShade || character == glyphFullBlock) &&
                         attribute == barAttribute;
            barAttribute = character == glyphUpArrow ? attribute : onBar ? barAttribute : -1;
            if (onBar && character == glyphLightShade)
                cells[i].Char.UnicodeChar = points.track;
        }
    }
}

bool endRequestedNow() {
    return endRequested != 0;
}

void installControlHandler() {
    if (wakeEvent == nullptr)
        wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
}

ConsoleSession::ConsoleSession()
    : input(openConsole(L"CONIN$")), shell(openConsole(L"CONOUT$")),
      clock(performanceCounterNanoseconds), mouse(platform::buttonChangeReads), parser(true) {
    for (Cell& cell : display)
        cell = blankCell;
}

void ConsoleSession::enterPhase(platform::ProgramPhase phase) {
    switch (phase) {
    case platform::ProgramPhase::running:
        if (messageShown) {
            // The message's key came: the screens draw over it again.
            messageShown = false;
            keyAwaited = false;
            keptLines = 0;
            shownValid = false;
        }
        if (!holding && readDisplayCombination() != platform::displayCodeNone)
            takeOver();
        break;
    case platform::ProgramPhase::showingMessage:
        // The frame that the message is written over stands first, with the
        // cursor where the message begins.
        presentFrame();
        messageShown = true;
        messageStartRow = cursorRow;
        if (holding) {
            fflush(stdout);
            SetConsoleCursorPosition(
                screen, COORD{static_cast<SHORT>(cursorColumn), static_cast<SHORT>(cursorRow)});
            SetConsoleTextAttribute(screen, messageAttribute);
        }
        break;
    case platform::ProgramPhase::ending:
        if (holding)
            giveBack();
        if (readDisplayCombination() != platform::displayCodeNone)
            writeExitScreen();
        break;
    }
}

uint8_t ConsoleSession::readDisplayCombination() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(shell, &info))
        return platform::displayCodeNone;
    return platform::displayCodeVgaColour;
}

void ConsoleSession::setTextMode3() {
    for (Cell& cell : display)
        cell = blankCell;
    glyphSet = GlyphSet::standard;
}

void ConsoleSession::setCursorPosition(uint8_t row, uint8_t column) {
    cursorRow = row;
    cursorColumn = column;
}

// Quick edit would take the clicks for a selection; processed input stays,
// so that Ctrl-C and Ctrl-Break come to the control handler.
void ConsoleSession::takeOver() {
    screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        return;
    GetConsoleMode(input, &shellInputMode);
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT |
                              ENABLE_EXTENDED_FLAGS);
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    SetConsoleCursorInfo(screen, &cursor);
    SetConsoleActiveScreenBuffer(screen);
    // Standard output that reaches the console writes into the program's
    // screen buffer while it is shown: a message stands there.
    DWORD mode;
    HANDLE duplicate;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
        DuplicateHandle(GetCurrentProcess(), screen, GetCurrentProcess(), &duplicate, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
        fflush(stdout);
        int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(duplicate), _O_TEXT);
        savedStandardOutput = _dup(_fileno(stdout));
        if (descriptor >= 0) {
            _dup2(descriptor, _fileno(stdout));
            _close(descriptor);
        }
    }
    holding = true;
    shownValid = false;
    checkWindow(true);
}

void ConsoleSession::giveBack() {
    fflush(stdout);
    if (savedStandardOutput >= 0) {
        _dup2(savedStandardOutput, _fileno(stdout));
        _close(savedStandardOutput);
        savedStandardOutput = -1;
    }
    SetConsoleActiveScreenBuffer(shell);
    // Quick edit and insert mode are set only together with the extended flags.
    SetConsoleMode(input, shellInputMode | ENABLE_EXTENDED_FLAGS);
    CloseHandle(screen);
    screen = INVALID_HANDLE_VALUE;
    holding = false;
}

// The screen stands in the window's top left corner, and the window and the
// buffer are of one size, so that nothing scrolls and a resize of the window,
// which the console reports as one of the buffer, is seen. At the start the
// buffer takes the window's size; after a resize the window takes the
// buffer's, as far as the console's largest window allows. A window of 24 rows
// shows all but the last row; a smaller one the notice.
void ConsoleSession::checkWindow(bool starting) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info))
        return;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (!starting) {
        columns =
            info.dwSize.X < info.dwMaximumWindowSize.X ? info.dwSize.X : info.dwMaximumWindowSize.X;
        rows =
            info.dwSize.Y < info.dwMaximumWindowSize.Y ? info.dwSize.Y : info.dwMaximumWindowSize.Y;
    }
    SMALL_RECT window = rectangleOf(columns, rows);
    if (info.srWindow.Left != 0 || info.srWindow.Top != 0 || info.srWindow.Right != window.Right ||
        info.srWindow.Bottom != window.Bottom)
        SetConsoleWindowInfo(screen, TRUE, &window);
    if (starting && (info.dwSize.X != columns || info.dwSize.Y != rows))
        SetConsoleScreenBufferSize(screen,
                                   COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    // A buffer that changed size holds what the frame was only in part.
    shownValid = shownValid && columns == windowColumns && rows == windowRows;
    windowColumns = columns;
    windowRows = rows;
    presentFrame();
}

void ConsoleSession::clearWindow() {
    DWORD written;
    DWORD cells = static_cast<DWORD>(windowColumns * windowRows);
    FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(screen, messageAttribute, cells, COORD{0, 0}, &written);
}

void ConsoleSession::showNotice(bool lastRowNeeded) {
    if (noticeShown && noticeNeedsLastRow == lastRowNeeded)
        return;
    clearWindow();
    const wchar_t* lines[] = {noticeLines[0], noticeLines[1],
                              lastRowNeeded ? sizeWithLastRow : sizeWithoutLastRow};
    DWORD written;
    for (SHORT row = 0; row < 3; ++row)
        WriteConsoleOutputCharacterW(screen, lines[row], static_cast<DWORD>(wcslen(lines[row])),
                                     COORD{0, row}, &written);
    noticeShown = true;
    noticeNeedsLastRow = lastRowNeeded;
}

// Only the cells that changed since the last frame are written, so that what
// standard output wrote between the screen's cells stays as it is.
void ConsoleSession::presentFrame() {
    pacing.presented();
    if (!holding)
        return;
    bool shortWindow = windowRows < screenRows;
    bool tooSmall = !terminal::windowShowsScreen(windowColumns, windowRows);
    bool lastRowNeeded = (tooSmall || shortWindow) && !terminal::lastRowLosesNothing(display);
    if (tooSmall || lastRowNeeded) {
        showNotice(lastRowNeeded);
        return;
    }
    if (noticeShown) {
        noticeShown = false;
        clearWindow();
        shownValid = false;
    }
    bool messageLost = messageShown && !shownValid;
    CHAR_INFO frame[screenCells];
    consoleCells(display, glyphSet, frame);
    for (int row = 0; row < screenRows; ++row) {
        int first = 0, last = screenColumns - 1;
        const CHAR_INFO* cells = frame + row * screenColumns;
        const CHAR_INFO* before = shown + row * screenColumns;
        if (shownValid) {
            while (first <= last && sameCell(cells[first], before[first]))
                ++first;
            while (last >= first && sameCell(cells[last], before[last]))
                --last;
            if (first > last)
                continue;
        }
        SMALL_RECT region{static_cast<SHORT>(first), static_cast<SHORT>(row),
                          static_cast<SHORT>(last), static_cast<SHORT>(row)};
        WriteConsoleOutputW(screen, frame, COORD{screenColumns, screenRows},
                            COORD{static_cast<SHORT>(first), static_cast<SHORT>(row)}, &region);
    }
    memcpy(shown, frame, sizeof shown);
    shownValid = true;
    // A redraw writes over standard output's message: it is written again.
    for (int line = 0; messageLost && line < keptLines; ++line) {
        DWORD written;
        COORD at{0, static_cast<SHORT>(messageStartRow + line)};
        WriteConsoleOutputCharacterW(screen, kept[line].text, static_cast<DWORD>(kept[line].length),
                                     at, &written);
        FillConsoleOutputAttribute(screen, messageAttribute, static_cast<DWORD>(kept[line].length),
                                   at, &written);
    }
}

void ConsoleSession::serviceEndRequest() {
    if (endRequested != 0)
        exit(1);
}

void ConsoleSession::awaitInput(DWORD milliseconds, bool readingKey) {
    serviceEndRequest();
    HANDLE handles[] = {input, wakeEvent};
    WaitForMultipleObjects(wakeEvent != nullptr ? 2 : 1, handles, FALSE, milliseconds);
    serviceEndRequest();
    readInput(readingKey);
}

void ConsoleSession::readInput(bool readingKey) {
    for (int read = 0; read < readsPerInput; ++read) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0)
            return;
        INPUT_RECORD records[recordsPerRead];
        DWORD count = 0;
        if (!ReadConsoleInputW(input, records, recordsPerRead, &count))
            return;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
                takeKey(record.Event.KeyEvent);
            else if (record.EventType == MOUSE_EVENT && !readingKey)
                takeMouse(record.Event.MouseEvent);
            else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT && holding)
                checkWindow(false);
            dispatch();
        }
    }
}

// Each key is whole in its event: what is held is ended at once, so that
// Escape is the Escape key without the wait that a terminal needs.
void ConsoleSession::takeKey(const KEY_EVENT_RECORD& key) {
    wchar_t character = key.uChar.UnicodeChar;
    if (character == controlC)
        InterlockedExchange(&endRequested, 1);
    const char* sequence = sequenceOfKey(key.wVirtualKeyCode, key.dwControlKeyState);
    char text[4];
    size_t length = 0;
    if (sequence != nullptr) {
        length = strlen(sequence);
    } else if (character != 0) {
        length = utf8Of(character, text);
        sequence = text;
    }
    for (WORD repeat = 0; length > 0 && repeat < key.wRepeatCount; ++repeat) {
        parser.feed(reinterpret_cast<const uint8_t*>(sequence), length, events);
        dispatch();
        parser.flushPending(events);
        dispatch();
    }
}

// The console reports the buttons' state: each change becomes the report that
// an xterm sends for it, in the order left, middle, right.
void ConsoleSession::takeMouse(const MOUSE_EVENT_RECORD& event) {
    int column = event.dwMousePosition.X + 1;
    int row = event.dwMousePosition.Y + 1;
    if ((event.dwEventFlags & MOUSE_WHEELED) != 0) {
        int delta = static_cast<SHORT>(HIWORD(event.dwButtonState));
        int notches = (delta < 0 ? -delta : delta) / wheelDelta;
        for (int notch = 0; notch < (notches > 0 ? notches : 1); ++notch)
            mouse.apply({delta > 0 ? xtermWheelUp : xtermWheelDown, column, row, false});
    } else if ((event.dwEventFlags & MOUSE_HWHEELED) == 0) {
        bool changed = false;
        for (int number = 0; number < 3; ++number) {
            DWORD bit = consoleButtons[number];
            if ((event.dwButtonState & bit) == (buttonsHeld & bit))
                continue;
            mouse.apply({number, column, row, (event.dwButtonState & bit) == 0});
            changed = true;
        }
        if (!changed)
            mouse.apply({xtermMotion | xtermNoButton, column, row, false});
        buttonsHeld =
            event.dwButtonState & (consoleButtons[0] | consoleButtons[1] | consoleButtons[2]);
    }
    presentedSinceRead = true; // the pointer may have moved: a change to see
}

void ConsoleSession::dispatch() {
    for (const terminal::InputEvent& event : events) {
        if (event.kind == terminal::InputEvent::Kind::key ||
            event.kind == terminal::InputEvent::Kind::extendedKey)
            keys.take(event);
    }
    events.clear();
}

void ConsoleSession::resetMouse() {
    mouse = terminal::MouseQueue(platform::buttonChangeReads);
    if (wheelEnabled)
        mouse.enableWheel();
    lastReading = mouse.next();
}

bool ConsoleSession::enableMouseWheel() {
    wheelEnabled = true;
    mouse.enableWheel();
    return true;
}

// The console's own pointer shows where the mouse is; a present waits for the
// program's wait for input, or a frame interval of changes.
void ConsoleSession::showPointer() {
    presentedSinceRead = true;
}

platform::MouseReading ConsoleSession::readMouse() {
    serviceEndRequest();
    platform::MouseReading reading = mouse.next();
    bool changed = !sameReading(reading, lastReading) || presentedSinceRead;
    presentedSinceRead = false;
    lastReading = reading;
    if (pacing.frameDue(changed, clock)) {
        presentFrame();
        readInput(false);
    }
    return reading;
}

void ConsoleSession::waitForInput(bool tickEnds) {
    serviceEndRequest();
    mouse.roundSawCurrent();
    bool keyCame = keys.takeNewsOfKey();
    if (!holding || mouse.changesPending() || keyCame)
        return;
    presentFrame();
    awaitInput(tickEnds ? millisecondsUntilNextTick() : INFINITE, false);
}

uint8_t ConsoleSession::readKey() {
    presentFrame();
    if (messageShown && !keyAwaited)
        keepMessage();
    keyAwaited = messageShown;
    for (;;) {
        serviceEndRequest();
        uint8_t key = 0;
        if (keys.nextKeyByte(key))
            return key;
        if (input == INVALID_HANDLE_VALUE)
            return platform::characterEnter;
        awaitInput(INFINITE, true);
    }
}

uint16_t ConsoleSession::readKeystrokeIfTyped() {
    return keys.nextKeystroke();
}

void ConsoleSession::discardTypedKeys() {
    readInput(true);
    keys.drop();
}

void ConsoleSession::showFrameNow() {
    serviceEndRequest();
    presentFrame();
}

void ConsoleSession::waitForNextTick() {
    presentFrame();
    uint32_t begun = tickCount();
    while (tickCount() == begun)
        awaitInput(millisecondsUntilNextTick(), false);
}

uint32_t ConsoleSession::tickCount() const {
    return clock.ticks();
}

// Rounded up, so that a wait for the next tick does not wake before it.
DWORD ConsoleSession::millisecondsUntilNextTick() const {
    int64_t left = clock.nanosecondsUntilNextTick();
    return static_cast<DWORD>((left + nanosecondsPerMillisecond - 1) / nanosecondsPerMillisecond);
}

// The rows above the cursor as lines in the shell's screen buffer, in colour,
// at its cursor, so that the prompt goes on below them; a window narrower
// than a row gets its left part. The line breaks come in the shell's colours.
void ConsoleSession::writeExitScreen() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    DWORD outputMode;
    if (!GetConsoleScreenBufferInfo(shell, &info) || !GetConsoleMode(shell, &outputMode))
        return;
    SetConsoleMode(shell, outputMode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
    CHAR_INFO cells[screenCells];
    consoleCells(display, glyphSet, cells);
    int rows = cursorRow < screenRows ? cursorRow : screenRows;
    int columns = info.dwSize.X < screenColumns ? info.dwSize.X : screenColumns;
    DWORD written;
    for (int row = 0; row < rows; ++row) {
        const CHAR_INFO* line = cells + row * screenColumns;
        for (int first = 0; first < columns;) {
            int end = first;
            wchar_t text[screenColumns];
            while (end < columns && line[end].Attributes == line[first].Attributes) {
                text[end - first] = line[end].Char.UnicodeChar;
                ++end;
            }
            SetConsoleTextAttribute(shell, line[first].Attributes);
            WriteConsoleW(shell, text, static_cast<DWORD>(end - first), &written, nullptr);
            first = end;
        }
        SetConsoleTextAttribute(shell, info.wAttributes);
        WriteConsoleW(shell, L"\r\n", 2, &written, nullptr);
    }
    // The prompt that the key answered, with the blank lines after it and
    // before it, is left out.
    int lines = messageShown ? keptLines : 0;
    auto dropBlankLines = [&] {
        while (lines > 0 && kept[lines - 1].length == 0)
            --lines;
    };
    if (keyAwaited) {
        dropBlankLines();
        if (lines > 0)
            --lines;
        dropBlankLines();
    }
    for (int line = 0; line < lines; ++line) {
        WriteConsoleW(shell, kept[line].text, static_cast<DWORD>(kept[line].length), &written,
                      nullptr);
        WriteConsoleW(shell, L"\r\n", 2, &written, nullptr);
    }
    keptLines = 0;
    SetConsoleMode(shell, outputMode);
}

// A message stands in the program's screen buffer, where standard output
// wrote it, as its key is awaited: its lines are kept, to be written again
// after a redraw and, should the end follow, below the exit screen, so that
// the reason for the end stays on the console.
void ConsoleSession::keepMessage() {
    keptLines = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!messageShown || !GetConsoleScreenBufferInfo(screen, &info))
        return;
    int end = info.dwCursorPosition.Y + (info.dwCursorPosition.X > 0 ? 1 : 0);
    for (int row = messageStartRow; row < end && row < screenRows; ++row) {
        CHAR_INFO cells[screenColumns];
        SMALL_RECT region{0, static_cast<SHORT>(row), screenColumns - 1, static_cast<SHORT>(row)};
        if (!ReadConsoleOutputW(screen, cells, COORD{screenColumns, 1}, COORD{0, 0}, &region))
            break;
        KeptLine& line = kept[keptLines++];
        line.length = screenColumns;
        while (line.length > 0 && cells[line.length - 1].Char.UnicodeChar == L' ')
            --line.length;
        for (int column = 0; column < line.length; ++column)
            line.text[column] = cells[column].Char.UnicodeChar;
    }
}

void ConsoleSession::giveBackAtExit() {
    if (holding)
        giveBack();
}

} // namespace windows
