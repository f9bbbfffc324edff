// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/input_parser.h"
#include "platform/keyboard.h"
#include "platform/terminal/cp437_unicode.h"

#include <cstring>
#include <initializer_list>

namespace terminal {
namespace {

// Turns the bytes a terminal sends into key, mouse and other events, one byte at a time. A state
// machine carries a partly received sequence from one feed to the next, so a read may end
// anywhere. Bytes needed later are held in a pending buffer, and the finishing functions decode
// them once the sequence is complete. A sequence that stops short is resolved by the clock through
// expire, or at once through flushPending. Keys come out with PC scan codes, looked up in the
// tables here, and typed text comes out as code page 437 characters.
constexpr uint8_t escape = platform::characterEscape;
constexpr uint8_t bell = 0x07;
constexpr uint8_t deleteKey = 0x7F;
constexpr uint8_t backspace = platform::characterBackspace;
constexpr uint8_t carriageReturn = platform::characterEnter;
constexpr uint8_t unknownCharacter = '?';

// No key of the PC keyboard: the parser's own code for what it drops.
constexpr uint8_t scanUnknown = 0;
// Shift-Tab comes as Tab's scan code with no character.
constexpr uint8_t scanShiftTab = platform::scanTab;
using platform::scanBackspace;
using platform::scanCentre;
using platform::scanDelete;
using platform::scanDown;
using platform::scanEnd;
using platform::scanF1;
using platform::scanF11;
using platform::scanF12;
using platform::scanF6;
using platform::scanHome;
using platform::scanInsert;
using platform::scanLeft;
using platform::scanPageDown;
using platform::scanPageUp;
using platform::scanRight;
using platform::scanSpace;
using platform::scanUp;

// The marks around pasted text, with bracketed paste on: CSI 200 ~ and 201 ~.
constexpr int pasteBeginNumber = 200;
constexpr char pasteEnd[] = "\x1b[201~";
// Six bytes: sizeof also counts the terminating zero, which the terminal never sends.
constexpr size_t pasteEndLength = sizeof pasteEnd - 1;

constexpr size_t x10MouseLength = 6; // ESC [ M and three bytes
constexpr int x10Offset = 32;
// In the low two bits of a button code this value means that no button is down; the motion and
// wheel bits lie above them.
constexpr int buttonCodeRelease = 3;
constexpr int buttonCodeMotion = 32;
constexpr int buttonCodeWheel = 64;

// The scan codes of a US keyboard's keys, by the character that each types
// with or without Shift; control characters by the letter typed with Ctrl.
// Texts in places of their own rather than pointers, which the loader would
// relocate.
constexpr char keyRows[][13] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
// Must line up column by column with keyRows, since a character's place in its row gives the scan
// code: '9' and '(' both stand at index 8 and so share one key.
constexpr char shiftedKeyRows[][13] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                       "|ZXCVBNM<>?"};
// Keys within a row have consecutive scan codes, so the first one is enough: 'e' is at index 2 of
// the second row, giving 10h + 2 = 12h.
constexpr uint8_t firstScanOfRow[] = {0x02, 0x10, 0x1E, 0x2B};
constexpr uint8_t controlOffset = 0x60; // Ctrl-A is 01h, typed on the key of 'a'

uint8_t scanOfCharacter(uint8_t character) {
    switch (character) {
    case platform::characterEnter:
        return platform::scanEnter;
    case platform::characterEscape:
        return platform::scanEscape;
    case platform::characterTab:
        return platform::scanTab;
    case backspace:
        return scanBackspace;
    case ' ':
        return scanSpace;
    default:
        break;
    }
    // Ctrl-C, 03h, becomes 63h, 'c', found at index 3 of the last row: 2Bh + 3 = 2Eh.
    if (character >= 0x01 && character <= 0x1A)
        character = static_cast<uint8_t>(character + controlOffset);
    for (int row = 0; row < 4; ++row) {
        for (const char* rows : {keyRows[row], shiftedKeyRows[row]}) {
            // strchr also finds the terminating zero, so character 0 has to be kept from it or it
            // would be given a scan code past the end of the first row.
            const char* found = character == 0 ? nullptr : strchr(rows, character);
            if (found != nullptr)
                return static_cast<uint8_t>(firstScanOfRow[row] + (found - rows));
        }
    }
    return 0;
}

bool isParameterByte(uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool isIntermediateByte(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool isFinalByte(uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// Maps the last byte of a CSI or SS3 sequence to a key, since both use the same letters for cursor
// and function keys. 'P' to 'S' are F1 to F4, so 'R' gives scanF1 + 2, which is F3.
uint8_t scanOfFinal(uint8_t final) {
    switch (final) {
    case 'A':
        return scanUp;
    case 'B':
        return scanDown;
    case 'C':
        return scanRight;
    case 'D':
        return scanLeft;
    case 'E':
        return scanCentre;
    case 'H':
        return scanHome;
    case 'F':
        return scanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return static_cast<uint8_t>(scanF1 + (final - 'P'));
    case 'N': // F2 and F3 of SCO and FreeBSD's console; their F1 is an X10 mouse report's start
    case 'O':
        return static_cast<uint8_t>(scanF1 + 1 + (final - 'N'));
    case 'Z':
        return scanShiftTab;
    default:
        return scanUnknown;
    }
}

// Keys sent as CSI number ~. The function key numbers have a gap at 16, so they take two ranges:
// 15 is F5 (scanF1 + 4) and 17 is F6. F11 and F12 are listed singly because their scan codes do
// not follow on from F10.
uint8_t scanOfTilde(int number) {
    switch (number) {
    case 1:
    case 7:
        return scanHome;
    case 2:
        return scanInsert;
    case 3:
        return scanDelete;
    case 4:
    case 8:
        return scanEnd;
    case 5:
        return scanPageUp;
    case 6:
        return scanPageDown;
    case 23:
        return scanF11;
    case 24:
        return scanF12;
    default:
        break;
    }
    if (number >= 11 && number <= 15)
        return static_cast<uint8_t>(scanF1 + (number - 11));
    if (number >= 17 && number <= 21)
        return static_cast<uint8_t>(scanF6 + (number - 17));
    return scanUnknown;
}

// The numbers of a parameter string "a;b;c"; an empty one counts as 0. False
// when anything but digits and separators is in it.
bool parseNumbers(const char* text, size_t length, int* numbers, int wanted, int& found) {
    // Bounds the value so that a long run of digits cannot overflow an int: the largest value ever
    // multiplied is 999999, giving at most 9999999, and a further digit sets it back to this
    // limit.
    constexpr int largest = 1000000;
    found = 0;
    int value = 0;
    bool any = false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            value = value < largest ? value * 10 + (c - '0') : largest;
            any = true;
        } else if (c == ';') {
            // Numbers beyond those wanted are counted but not stored, so a caller can tell that
            // there were too many without the array being overrun.
            if (found < wanted)
                numbers[found] = value;
            ++found;
            value = 0;
        } else {
            return false;
        }
    }
    // The last number has no separator after it and is stored here. "5;" gives 5 and 0 with found
    // 2, while an empty string leaves found at 0.
    if (any || found > 0) {
        if (found < wanted)
            numbers[found] = value;
        ++found;
    }
    return true;
}

// Length of the whole sequence including its lead byte, or 0 for a byte that cannot begin one:
// continuation bytes, C0h and C1h, which would only start overlong forms, and anything above F4h.
size_t utf8SequenceLength(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

InputParser::InputParser(bool utf8) : utf8(utf8), state(State::ground), utf8Length(0) {}

// For a key, code is the character and its scan code is looked up; for an extended key, code is
// itself the scan code and the character is 0. Other kinds carry a keystroke of 0.
void InputParser::emit(InputEvent::Kind kind, uint8_t code, InputEvents& events) {
    uint16_t keystroke = 0;
    if (kind == InputEvent::Kind::key)
        keystroke = platform::keystroke(scanOfCharacter(code), code);
    else if (kind == InputEvent::Kind::extendedKey)
        keystroke = platform::keystroke(code, 0);
    events.push({kind, code, {0, 0, 0, false}, keystroke});
}

// The wait restarts with every byte that comes, so a sequence split across
// reads at any spacing below the wait is read whole.
size_t InputParser::feed(const uint8_t* bytes, size_t count, int64_t now, InputEvents& events) {
    events.clear();
    // Takes no more than the event list is meant for in one call. The count returned may thus be
    // smaller than the count given, and the caller has to feed the rest again after reading the
    // events, which the next call clears.
    if (count > InputEvents::mostBytesPerFeed)
        count = InputEvents::mostBytesPerFeed;
    // An empty read must not move the deadline, or polling without input would keep a lone Escape
    // waiting for ever.
    if (count > 0)
        lastByteAt = now;
    for (size_t i = 0; i < count; ++i)
        feedByte(bytes[i], events);
    return count;
}

// Means something only while input is pending. A paste has a wait of its own, apart from that of
// the escape sequences.
int64_t InputParser::pendingDeadline() const {
    return lastByteAt + (state == State::paste ? pasteWait : escapeWait);
}

void InputParser::expire(int64_t now, InputEvents& events) {
    events.clear();
    if (hasPending() && now >= pendingDeadline())
        endPending(events);
}

void InputParser::flushPending(InputEvents& events) {
    events.clear();
    endPending(events);
}

// Decides what an unfinished sequence was. ESC alone is the Escape key; ESC [ or ESC O may be Alt
// with that key and counts as an unknown key, as Alt does in feedEscape. A cut-off UTF-8 character
// becomes '?', and mouse reports, strings and pastes become an event that is no key. In the ground
// state nothing is emitted.
void InputParser::endPending(InputEvents& events) {
    if (state == State::escape)
        emit(InputEvent::Kind::key, escape, events);
    else if (state == State::csi || state == State::ss3)
        emit(InputEvent::Kind::extendedKey, scanUnknown, events);
    else if (state == State::utf8)
        emit(InputEvent::Kind::key, unknownCharacter, events);
    else if (state != State::ground)
        emit(InputEvent::Kind::other, 0, events);
    restart();
}

// Each state takes the byte its own way.
void InputParser::feedByte(uint8_t byte, InputEvents& events) {
    switch (state) {
    case State::ground:
        feedGround(byte, events);
        return;
    case State::escape:
        feedEscape(byte, events);
        return;
    case State::csi:
        feedCsi(byte, events);
        return;
    case State::runawayCsi:
        feedRunawayCsi(byte, events);
        return;
    case State::ss3:
        feedSs3(byte, events);
        return;
    case State::consoleFunctionKey:
        feedConsoleFunctionKey(byte, events);
        return;
    case State::x10Mouse:
        feedX10Mouse(byte, events);
        return;
    case State::string:
        feedString(byte, events);
        return;
    case State::stringEscape:
        feedStringEscape(byte, events);
        return;
    case State::paste:
        feedPaste(byte, events);
        return;
    case State::utf8:
        feedUtf8(byte, events);
        return;
    }
}

// Without UTF-8, bytes from 80h up pass through as character codes. With it, a byte that cannot
// lead a sequence becomes '?' at once and leaves the state alone.
void InputParser::feedGround(uint8_t byte, InputEvents& events) {
    if (byte == escape) {
        holdFirst(byte);
        state = State::escape;
    } else if (byte >= 0x80 && utf8) {
        utf8Length = utf8SequenceLength(byte);
        if (utf8Length == 0) {
            emit(InputEvent::Kind::key, unknownCharacter, events);
        } else {
            holdFirst(byte);
            state = State::utf8;
        }
    } else {
        // Terminals commonly send 7Fh for the Backspace key, so it is reported as the backspace
        // character.
        emit(InputEvent::Kind::key, byte == deleteKey ? backspace : byte, events);
    }
}

void InputParser::feedEscape(uint8_t byte, InputEvents& events) {
    hold(byte);
    if (byte == '[') {
        state = State::csi;
    } else if (byte == 'O') {
        state = State::ss3;
    } else if (byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X') {
        // The openers of DCS, OSC, APC, PM and SOS, whose contents run on to a terminator.
        state = State::string;
    } else if (byte == escape || byte < 0x20) {
        // An Escape key on its own, and the next byte begins afresh.
        emit(InputEvent::Kind::key, escape, events);
        restart();
        feedByte(byte, events);
    } else {
        // Alt with a key.
        emit(InputEvent::Kind::extendedKey, scanUnknown, events);
        restart();
    }
}

void InputParser::feedCsi(uint8_t byte, InputEvents& events) {
    // A pending length of 2 means that only ESC [ has come. Both this test and the next must
    // precede the one for final bytes, as 'M' and '[' are final bytes too. With parameters before
    // it, as in ESC [ < 0 ; 5 ; 7 M, the 'M' ends an ordinary sequence instead.
    if (pendingLength == 2 && byte == 'M') {
        hold(byte);
        state = State::x10Mouse;
    } else if (pendingLength == 2 && byte == '[') {
        state = State::consoleFunctionKey;
    } else if (isFinalByte(byte)) {
        finishCsi(byte, events);
    } else if (isParameterByte(byte) || isIntermediateByte(byte)) {
        hold(byte);
        // Stops holding before the buffer can overflow. The rest of the sequence is then passed
        // over without being stored, so its tail is not taken for typed keys.
        if (pendingLength >= longestControlSequence) {
            pendingLength = 0;
            state = State::runawayCsi;
        }
    } else {
        // Broken off: what came so far is dropped and the byte starts anew.
        emit(InputEvent::Kind::other, 0, events);
        restart();
        if (byte == escape || byte < 0x20)
            feedByte(byte, events);
    }
}

// Swallows the overlong sequence and reports it once, at its end. A final byte belongs to it and
// is consumed; an escape or control byte breaks it off and is fed again from the start.
void InputParser::feedRunawayCsi(uint8_t byte, InputEvents& events) {
    if (isFinalByte(byte) || byte == escape || byte < 0x20) {
        emit(InputEvent::Kind::other, 0, events);
        restart();
        if (!isFinalByte(byte))
            feedByte(byte, events);
    }
}

void InputParser::feedSs3(uint8_t byte, InputEvents& events) {
    if (isFinalByte(byte)) {
        // Enter on the keypad in application mode, reported like the main Enter key.
        if (byte == 'M')
            emit(InputEvent::Kind::key, carriageReturn, events);
        else
            emit(InputEvent::Kind::extendedKey, scanOfFinal(byte), events);
        restart();
    } else {
        emit(InputEvent::Kind::other, 0, events);
        restart();
        feedByte(byte, events);
    }
}

// The Linux console sends F1 to F5 as ESC [ [ A to E. One byte settles it, so the state is reset
// first, and a byte that is not a final byte can be fed again from there.
void InputParser::feedConsoleFunctionKey(uint8_t byte, InputEvents& events) {
    restart();
    if (byte >= 'A' && byte <= 'E') {
        emit(InputEvent::Kind::extendedKey, static_cast<uint8_t>(scanF1 + (byte - 'A')), events);
    } else if (isFinalByte(byte)) {
        emit(InputEvent::Kind::extendedKey, scanUnknown, events);
    } else {
        emit(InputEvent::Kind::other, 0, events);
        feedByte(byte, events);
    }
}

// The three bytes after ESC [ M are taken whatever their values, so the report ends by length
// alone.
void InputParser::feedX10Mouse(uint8_t byte, InputEvents& events) {
    hold(byte);
    if (pendingLength == x10MouseLength) {
        // The buffer holds plain chars, which may be signed; the cast keeps bytes from 80h up
        // positive, as coordinates above 95 need.
        int code = static_cast<uint8_t>(pending[3]) - x10Offset;
        MouseReport report{code, static_cast<uint8_t>(pending[4]) - x10Offset,
                           static_cast<uint8_t>(pending[5]) - x10Offset, false};
        // X10 reports do not say which button was released. Byte 23h gives code 3, a release; 43h
        // gives 35, whose low bits are also 3 but whose motion bit marks it as movement with no
        // button down.
        report.release =
            (code & 3) == buttonCodeRelease && (code & (buttonCodeMotion | buttonCodeWheel)) == 0;
        events.push({InputEvent::Kind::mouse, 0, report, 0});
        restart();
    }
}

// Nothing of a string is kept: however long, it ends only at its end.
void InputParser::feedString(uint8_t byte, InputEvents& events) {
    if (byte == bell) {
        emit(InputEvent::Kind::other, 0, events);
        restart();
    } else if (byte == escape) {
        state = State::stringEscape;
    }
}

void InputParser::feedStringEscape(uint8_t byte, InputEvents& events) {
    if (byte == '\\') {
        emit(InputEvent::Kind::other, 0, events);
        restart();
    } else {
        state = State::string;
    }
}

// Matches the end mark byte by byte, so it is found even when split across reads. The pasted text
// itself is not stored.
void InputParser::feedPaste(uint8_t byte, InputEvents& events) {
    if (static_cast<char>(byte) == pasteEnd[pasteEndMatched]) {
        if (++pasteEndMatched == pasteEndLength) {
            emit(InputEvent::Kind::other, 0, events);
            restart();
        }
    } else {
        // ESC occurs only at the start of the mark, so after a mismatch the one possible partial
        // match is a single ESC. In ESC [ 2 ESC [ 2 0 1 ~ the second ESC sets the count to 1 and
        // the mark still completes.
        pasteEndMatched = byte == escape ? 1 : 0;
    }
}

void InputParser::feedUtf8(uint8_t byte, InputEvents& events) {
    // Continuation bytes have 10 as their top two bits. Any other byte cuts the character short:
    // that yields '?', and the byte is then read in its own right so that a key typed next is not
    // lost.
    if ((byte & 0xC0) == 0x80) {
        hold(byte);
        if (pendingLength == utf8Length)
            finishUtf8(events);
    } else {
        emit(InputEvent::Kind::key, unknownCharacter, events);
        restart();
        feedByte(byte, events);
    }
}

void InputParser::finishCsi(uint8_t final, InputEvents& events) {
    // The parameters stay where they are: nothing is held until the next byte.
    const char* parameters = pending + 2;
    // Taken before restart, and without the two bytes ESC [. The reset comes early so that the
    // returns below need none of their own, and so that the paste state set further down is not
    // undone by it.
    size_t parametersLength = pendingLength - 2;
    restart();
    char marker = parametersLength == 0 ? '\0' : parameters[0];
    // Mouse reports in SGR form: ESC [ < 0 ; 12 ; 5 m gives 0, 12 and 5 with release set by the
    // small 'm'. Exactly three numbers are required.
    if (marker == '<' && (final == 'M' || final == 'm')) {
        int numbers[3] = {0, 0, 0};
        int found = 0;
        if (parseNumbers(parameters + 1, parametersLength - 1, numbers, 3, found) && found == 3) {
            MouseReport report{numbers[0], numbers[1], numbers[2], final == 'm'};
            events.push({InputEvent::Kind::mouse, 0, report, 0});
        } else {
            emit(InputEvent::Kind::other, 0, events);
        }
        return;
    }
    // The terminal's answer to a device attributes query, kept apart from the other private
    // replies, which are dropped below.
    if (marker == '?' && final == 'c') {
        emit(InputEvent::Kind::deviceAttributes, 0, events);
        return;
    }
    if (marker == '<' || marker == '=' || marker == '>' || marker == '?') {
        emit(InputEvent::Kind::other, 0, events);
        return;
    }
    int numbers[2] = {0, 0};
    int found = 0;
    if (!parseNumbers(parameters, parametersLength, numbers, 2, found)) {
        emit(InputEvent::Kind::extendedKey, scanUnknown, events);
        return;
    }
    if (final == '~' && found == 1 && numbers[0] == pasteBeginNumber) {
        // Pasted text is no keystrokes: it is passed over up to its end mark.
        state = State::paste;
        pasteEndMatched = 0;
    } else if (final == '~') {
        // Only the first number names the key. A modifier after it is ignored, so ESC [ 3 ; 5 ~ is
        // plain Delete, just as ESC [ 1 ; 5 A below is plain Up.
        emit(InputEvent::Kind::extendedKey, scanOfTilde(numbers[0]), events);
    } else if (final == 'u' && found > 0 && numbers[0] > 0 && numbers[0] < 0x80) {
        // A key in the terminal's extended keyboard report: its character.
        emit(InputEvent::Kind::key, static_cast<uint8_t>(numbers[0]), events);
    } else {
        emit(InputEvent::Kind::extendedKey, scanOfFinal(final), events);
    }
}

// A typed character outside ASCII is the code page 437 character of the same
// shape where there is one.
void InputParser::finishUtf8(InputEvents& events) {
    uint8_t code = unknownCharacter;
    // Only the upper half is searched, so a typed symbol whose shape belongs to a code below 20h
    // gives '?' and not a control character. For example, C3h A9h, e with an acute accent, is 82h
    // in code page 437.
    for (int candidate = 0x80; candidate < 0x100; ++candidate) {
        const char* glyph = standardGlyphsUtf8[candidate];
        // Comparing lengths first keeps memcmp within the glyph's own bytes and stops a prefix
        // from matching.
        if (strlen(glyph) == pendingLength && memcmp(glyph, pending, pendingLength) == 0) {
            code = static_cast<uint8_t>(candidate);
            break;
        }
    }
    emit(InputEvent::Kind::key, code, events);
    restart();
}

} // namespace terminal
