// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/message_keeper.h"

namespace terminal {
namespace {

// The message without its last line, the prompt that the key has answered,
// and the blank lines before that.
size_t lengthWithoutPrompt(const char* text, size_t size) {
    size_t end = size;
    if (end > 0 && text[end - 1] == '\n')
        --end;
    while (end > 0 && text[end - 1] != '\n')
        --end;
    if (end == 0)
        return size;
    while (end >= 2 && text[end - 2] == '\n')
        --end;
    return end;
}

} // namespace

// The newest text is kept where the message would not fit, that of the end
// and the prompt that a key answers; what is dropped reached the terminal, and
// standard output, as it came.
void MessageKeeper::keep(const char* bytes, size_t size) {
    if (size > messageBytes) {
        bytes += size - messageBytes;
        size = messageBytes;
    }
    if (size > messageBytes - text.size())
        text.dropFront(size - (messageBytes - text.size()));
    text.append(bytes, size);
}

size_t MessageKeeper::sizeForSignOff() const {
    return now == State::awaitingKey ? lengthWithoutPrompt(text.data(), text.size()) : text.size();
}

} // namespace terminal
