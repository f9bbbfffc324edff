#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace terminal {

// The controlling terminal, opened apart from the standard streams: its modes,
// its size, and reads and writes that wait on nothing but it and the signals.
class TerminalDevice {
  public:
    enum class Wake { input, signal, timeout, hangUp };

    // /dev/tty; false when the process has no terminal.
    bool open();
    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }

    // Keystrokes one by one, without echo, as they come; the interrupt and stop
    // keys still raise their signals, and output keeps its line ends. The
    // settings found the first time are the ones that restore puts back.
    bool enterProgramMode();
    // Puts back the settings found and discards input not yet read.
    void restore();
    const termios& originalSettings() const { return original; }

    // All of it, in one write where the terminal takes it.
    void writeAll(const std::string& bytes) const;
    // Waits for input, for a signal, or at most timeoutNanoseconds (negative:
    // no limit).
    Wake wait(int64_t timeoutNanoseconds) const;
    // What is there to read, after wait said input; 0 when the terminal is gone.
    size_t read(uint8_t* buffer, size_t size) const;
    // False when the terminal does not tell.
    bool size(int& columns, int& rows) const;

  private:
    int fd = -1;
    bool originalSaved = false;
    termios original{};
};

} // namespace terminal
