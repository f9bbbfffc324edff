// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows side of the Windows tests: started in a console, it starts
// dravedit.exe in the same console and plays the steps (steps.h) to it as the
// console's input events, written into the console's input buffer as a user's
// keys and mouse would put them there. It reads the screen back from the
// program's active screen buffer and compares it, cell for cell, with the
// scripted machine's display for the same steps, as the program shows it.
// Each check logs PASS or FAIL and its name to LOG, whose last line counts
// them: the console itself shows only what the program writes there.
//
//   console_driver.exe STEPS EXPECTED_DIR LOG PROGRAM [ARGUMENT...]
#include "platform/windows/console_session.h"
#include "steps.h"

#include <windows.h>

namespace {

// What Wine takes at its first start of a program in a fresh prefix, and more.
constexpr DWORD screenPatienceMilliseconds = 60000;
constexpr DWORD pollMilliseconds = 20;
constexpr DWORD keyRepeatMilliseconds = 250;

int passed = 0;
int failed = 0;
FILE* logFile = stderr;

void check(bool good, const std::string& name) {
    fprintf(logFile, "%s %s\n", good ? "PASS" : "FAIL", name.c_str());
    fflush(logFile);
    (good ? passed : failed)++;
}

HANDLE openConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE consoleInput;
PROCESS_INFORMATION program{};
DWORD shellInputMode = 0;
DWORD programStartedAt = 0;
HANDLE lockedFile = INVALID_HANDLE_VALUE;

void writeInput(const INPUT_RECORD* records, DWORD count) {
    DWORD written = 0;
    WriteConsoleInputW(consoleInput, records, count, &written);
}

INPUT_RECORD keyRecord(const NamedKey& key, bool down, DWORD modifiers) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    event.bKeyDown = down;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = key.virtualKey;
    event.wVirtualScanCode = key.scanCode;
    event.uChar.UnicodeChar = static_cast<wchar_t>(key.character);
    event.dwControlKeyState = modifiers;
    return record;
}

void pressKey(const NamedKey& key) {
    INPUT_RECORD records[] = {keyRecord(key, true, 0), keyRecord(key, false, 0)};
    writeInput(records, 2);
}

INPUT_RECORD mouseRecord(int row, int column, DWORD buttons, DWORD flags) {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    MOUSE_EVENT_RECORD& event = record.Event.MouseEvent;
    event.dwMousePosition = COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
    event.dwButtonState = buttons;
    event.dwEventFlags = flags;
    return record;
}

// The cells of the 80x25 screen as the active screen buffer holds them, from
// its top left corner, as many rows as its window has (at most 25); 0 when
// there is no such buffer to read.
int readScreen(CHAR_INFO* cells) {
    HANDLE screen = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    int rows = GetConsoleScreenBufferInfo(screen, &info)
                   ? info.srWindow.Bottom - info.srWindow.Top + 1
                   : 0;
    rows = rows < screenRows ? rows : screenRows;
    SMALL_RECT region{0, 0, screenColumns - 1, static_cast<SHORT>(rows - 1)};
    if (rows > 0 &&
        !ReadConsoleOutputW(screen, cells, COORD{screenColumns, screenRows}, COORD{0, 0}, &region))
        rows = 0;
    CloseHandle(screen);
    for (int i = 0; i < rows * screenColumns; ++i)
        cells[i].Attributes &= 0xFF;
    return rows;
}

bool sameCells(const CHAR_INFO* a, const CHAR_INFO* b, int count) {
    for (int i = 0; i < count; ++i)
        if (a[i].Char.UnicodeChar != b[i].Char.UnicodeChar || a[i].Attributes != b[i].Attributes)
            return false;
    return true;
}

// The screen as text rows, for the log of a failure.
void printScreen(const char* title, const CHAR_INFO* cells) {
    fprintf(logFile, "    %s:\n", title);
    for (int row = 0; row < screenRows; ++row) {
        char line[screenColumns + 1];
        for (int column = 0; column < screenColumns; ++column) {
            wchar_t c = cells[row * screenColumns + column].Char.UnicodeChar;
            line[column] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        }
        line[screenColumns] = '\0';
        fprintf(logFile, "    |%s|\n", line);
    }
}

bool loadDump(const std::string& path, CHAR_INFO* cells, terminal::GlyphSet set) {
    std::string bytes;
    if (!readWholeFile(path, bytes) || bytes.size() != screenBytes)
        return false;
    Cell display[screenCells];
    memcpy(display, bytes.data(), screenBytes);
    windows::consoleCells(display, set, cells);
    return true;
}

// Waits until the screen shows what is expected, or the patience runs out. A
// window of 24 rows shows all but the last.
bool awaitScreen(const CHAR_INFO* expected, CHAR_INFO* shown) {
    DWORD start = GetTickCount();
    for (;;) {
        int rows = readScreen(shown);
        if (rows >= screenRows - 1 && sameCells(shown, expected, rows * screenColumns))
            return true;
        if (GetTickCount() - start > screenPatienceMilliseconds)
            return false;
        Sleep(pollMilliseconds);
    }
}

// While the program runs the console reports the mouse and the window's
// size, and quick edit is off; at its end the mode is as it was.
void checkInputMode(bool running) {
    DWORD mode = 0;
    GetConsoleMode(consoleInput, &mode);
    char name[96];
    snprintf(name, sizeof name, "the console's input mode %lX %s", static_cast<unsigned long>(mode),
             running ? "takes the mouse, without quick edit" : "is as it was");
    DWORD wanted = ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT;
    check(running ? (mode & (wanted | ENABLE_QUICK_EDIT_MODE)) == wanted : mode == shellInputMode,
          name);
}

void takeDump(const std::string& expectedDirectory, int number) {
    char name[32];
    snprintf(name, sizeof name, "DUMP%02d.BIN", number);
    CHAR_INFO expected[screenCells], shown[screenCells];
    if (!loadDump(expectedDirectory + "\\" + name, expected, terminal::GlyphSet::program)) {
        check(false, std::string(name) + ": the reference's display is there");
        return;
    }
    bool same = awaitScreen(expected, shown);
    check(same, std::string(name) + ": the console shows the scripted machine's display");
    if (number == 1)
        checkInputMode(true);
    fprintf(logFile, "    shown %lu ms after the program's start\n",
            static_cast<unsigned long>(GetTickCount() - programStartedAt));
    if (!same) {
        printScreen("expected", expected);
        printScreen("shown", shown);
    }
}

void awaitText(const Step& step) {
    int row = step.number(0), column = step.number(1);
    std::string name = "the screen shows \"" + step.rest + "\"";
    DWORD start = GetTickCount();
    CHAR_INFO shown[screenCells];
    for (;;) {
        bool found = readScreen(shown) > 0;
        for (size_t i = 0; found && i < step.rest.size(); ++i) {
            int at = (row - 1) * screenColumns + column - 1 + static_cast<int>(i);
            found = at < screenCells &&
                    shown[at].Char.UnicodeChar == static_cast<unsigned char>(step.rest[i]);
        }
        if (found || GetTickCount() - start > screenPatienceMilliseconds) {
            check(found, name);
            if (!found)
                printScreen("shown", shown);
            return;
        }
        Sleep(pollMilliseconds);
    }
}

// The notice of a window too small, which names the size the screen needs.
void awaitNotice(const Step& step) {
    const char* lines[] = {"The window is", "too small."};
    std::string needs = "It needs " + step.word(0) + ".";
    for (int row = 1; row <= 3; ++row) {
        Step line;
        line.words = {std::to_string(row), "1"};
        line.rest = row <= 2 ? lines[row - 1] : needs;
        awaitText(line);
    }
}

void click(const Step& step, DWORD button) {
    int row = step.number(0), column = step.number(1);
    INPUT_RECORD records[] = {mouseRecord(row, column, 0, MOUSE_MOVED),
                              mouseRecord(row, column, button, 0), mouseRecord(row, column, 0, 0)};
    writeInput(records, 3);
}

void wheel(const Step& step) {
    int row = step.number(0), column = step.number(1);
    // Forward, away from the user, is up: a positive delta.
    int delta = -step.number(2) * 120;
    INPUT_RECORD records[] = {mouseRecord(row, column, 0, MOUSE_MOVED),
                              mouseRecord(row, column,
                                          static_cast<DWORD>(static_cast<uint16_t>(delta)) << 16,
                                          MOUSE_WHEELED)};
    writeInput(records, 2);
}

void key(const Step& step) {
    const NamedKey* named = keyNamed(step.word(0));
    if (named == nullptr) {
        check(false, "a key named " + step.word(0));
        return;
    }
    pressKey(*named);
}

// A message forgets the keys typed before it stands: its key is pressed again
// until the screen shows something else.
void answer(const Step& step) {
    const NamedKey* named = keyNamed(step.word(0));
    CHAR_INFO message[screenCells], shown[screenCells];
    bool answered = named != nullptr && readScreen(message) > 0;
    DWORD start = GetTickCount();
    for (bool gone = false; answered && !gone;) {
        pressKey(*named);
        DWORD pressedAt = GetTickCount();
        while (!gone && GetTickCount() - pressedAt < keyRepeatMilliseconds) {
            Sleep(pollMilliseconds);
            int rows = readScreen(shown);
            gone = rows > 0 && !sameCells(shown, message, rows * screenColumns);
        }
        answered = gone || GetTickCount() - start < screenPatienceMilliseconds;
    }
    check(answered, "the message is answered by " + step.word(0));
}

void control(const Step& step) {
    std::string which = step.word(0);
    // Sent to every process of the console: the driver lets it pass.
    GenerateConsoleCtrlEvent(which == "break" ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0);
}

BOOL WINAPI passOver(DWORD) {
    return TRUE;
}

void poke(const Step& step) {
    FILE* file = fopen(step.word(0).c_str(), "r+b");
    bool poked = file != nullptr && fseek(file, step.number(1), SEEK_SET) == 0 &&
                 fputc(step.number(2), file) != EOF;
    poked = file != nullptr && fclose(file) == 0 && poked;
    check(poked, "another program changes " + step.word(0));
}

// The same bytes in a new file put in the file's place: only its identity
// (the volume's serial number and the file index) tells it from the old one.
void replace(const Step& step) {
    std::string path = step.word(0);
    std::string copy = path + ".new";
    bool replaced = CopyFileA(path.c_str(), copy.c_str(), FALSE) &&
                    MoveFileExA(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    check(replaced, "another program puts a copy of " + path + " in its place");
}

void lock(const Step& step) {
    std::string path = step.word(0);
    lockedFile =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    OVERLAPPED start{};
    check(lockedFile != INVALID_HANDLE_VALUE &&
              LockFileEx(lockedFile, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &start),
          "another program locks " + path);
}

// The active screen buffer and its window made COLUMNS by ROWS, as a user's
// resize of the console's window makes them; the console reports the new size.
void resize(const Step& step) {
    HANDLE screen = openConsole(L"CONOUT$");
    COORD size{static_cast<SHORT>(step.number(0)), static_cast<SHORT>(step.number(1))};
    SMALL_RECT window{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
    // The window fits the buffer at every moment: first the smaller of both.
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(screen, &info);
    SMALL_RECT between{0, 0,
                       static_cast<SHORT>((size.X < info.dwSize.X ? size.X : info.dwSize.X) - 1),
                       static_cast<SHORT>((size.Y < info.dwSize.Y ? size.Y : info.dwSize.Y) - 1)};
    bool resized = SetConsoleWindowInfo(screen, TRUE, &between) &&
                   SetConsoleScreenBufferSize(screen, size) &&
                   SetConsoleWindowInfo(screen, TRUE, &window);
    CloseHandle(screen);
    check(resized, "the console's window becomes " + step.word(0) + "x" + step.word(1));
}

void unlock() {
    if (lockedFile != INVALID_HANDLE_VALUE)
        CloseHandle(lockedFile);
    lockedFile = INVALID_HANDLE_VALUE;
}

void awaitEnd(const Step& step) {
    DWORD status = STILL_ACTIVE;
    const NamedKey* named = keyNamed(step.word(1));
    DWORD start = GetTickCount();
    bool ended = false;
    while (!ended && GetTickCount() - start < screenPatienceMilliseconds) {
        if (named != nullptr)
            pressKey(*named);
        ended = WaitForSingleObject(program.hProcess, keyRepeatMilliseconds) == WAIT_OBJECT_0;
    }
    GetExitCodeProcess(program.hProcess, &status);
    check(ended, "the program ends");
    checkInputMode(false);
    char name[64];
    snprintf(name, sizeof name, "the program ends with status %d (%lu)", step.number(0),
             static_cast<unsigned long>(status));
    check(ended && status == static_cast<DWORD>(step.number(0)), name);
}

// The exit screen stands in the shell's screen buffer above its cursor, and
// below it the lines of a message that ended the program, if one did.
void checkSignOff(const Step& step, const std::string& expectedDirectory) {
    int rows = step.number(0);
    int messageLines = step.number(1);
    CHAR_INFO expected[screenCells], shown[screenCells] = {};
    if (!loadDump(expectedDirectory + "\\END.BIN", expected, terminal::GlyphSet::standard)) {
        check(false, "END.BIN: the reference's exit screen is there");
        return;
    }
    HANDLE shell = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(shell, &info);
    int top = info.dwCursorPosition.Y - rows - messageLines;
    SMALL_RECT region{0, static_cast<SHORT>(top), screenColumns - 1,
                      static_cast<SHORT>(top + rows - 1)};
    bool read = top >= 0 && ReadConsoleOutputW(shell, shown, COORD{screenColumns, screenRows},
                                               COORD{0, 0}, &region) != 0;
    CHAR_INFO message[screenColumns] = {};
    SMALL_RECT messageRegion{0, static_cast<SHORT>(top + rows), screenColumns - 1,
                             static_cast<SHORT>(top + rows)};
    if (messageLines > 0)
        ReadConsoleOutputW(shell, message, COORD{screenColumns, 1}, COORD{0, 0}, &messageRegion);
    CloseHandle(shell);
    for (int i = 0; i < screenCells; ++i)
        shown[i].Attributes &= 0xFF;
    bool same =
        read && info.dwCursorPosition.X == 0 && sameCells(shown, expected, rows * screenColumns);
    check(same, "the shell's screen buffer shows the exit screen above its cursor");
    if (!same) {
        printScreen("expected", expected);
        printScreen("shown", shown);
    }
    if (messageLines == 0)
        return;
    bool messageShown = true;
    for (size_t i = 0; i < screenColumns; ++i)
        messageShown = messageShown &&
                       message[i].Char.UnicodeChar ==
                           (i < step.rest.size() ? static_cast<unsigned char>(step.rest[i]) : L' ');
    check(messageShown, "below it the message \"" + step.rest + "\"");
}

std::wstring wide(const std::string& text) {
    std::wstring result;
    for (char c : text)
        result += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}

bool startProgram(int argc, char** argv) {
    std::wstring commandLine;
    for (int i = 4; i < argc; ++i) {
        if (!commandLine.empty())
            commandLine += L' ';
        commandLine += L'"' + wide(argv[i]) + L'"';
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    programStartedAt = GetTickCount();
    return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &program) != 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string text;
    if (argc < 5 || !readWholeFile(argv[1], text) || (logFile = fopen(argv[3], "w")) == nullptr) {
        fprintf(stderr, "usage: console_driver.exe STEPS EXPECTED_DIR LOG PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::string expected = argv[2];
    consoleInput = openConsole(L"CONIN$");
    GetConsoleMode(consoleInput, &shellInputMode);
    SetConsoleCtrlHandler(passOver, TRUE);
    check(startProgram(argc, argv), "the program starts");
    int dumps = 0;
    for (const Step& step : parseSteps(text)) {
        if (step.verb == "dump")
            takeDump(expected, ++dumps);
        else if (step.verb == "click")
            click(step, FROM_LEFT_1ST_BUTTON_PRESSED);
        else if (step.verb == "right")
            click(step, RIGHTMOST_BUTTON_PRESSED);
        else if (step.verb == "wheel")
            wheel(step);
        else if (step.verb == "key")
            key(step);
        else if (step.verb == "text")
            awaitText(step);
        else if (step.verb == "answer")
            answer(step);
        else if (step.verb == "control")
            control(step);
        else if (step.verb == "poke")
            poke(step);
        else if (step.verb == "replace")
            replace(step);
        else if (step.verb == "lock")
            lock(step);
        else if (step.verb == "unlock")
            unlock();
        else if (step.verb == "resize")
            resize(step);
        else if (step.verb == "notice")
            awaitNotice(step);
        else if (step.verb == "end")
            awaitEnd(step);
        else if (step.verb == "signoff")
            checkSignOff(step, expected);
        else
            check(false, "a step named " + step.verb);
    }
    if (program.hProcess != nullptr && WaitForSingleObject(program.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(program.hProcess, 9);
        check(false, "the program has ended by the last step");
    }
    fprintf(logFile, "%d passed, %d failed\n", passed, failed);
    fclose(logFile);
    return failed == 0 ? 0 : 1;
}
