// SPDX-License-Identifier: GPL-2.0-or-later
// Wraps the flat image of a small-model program in a 32-byte MZ header with no
// relocations: CS is the load segment, SS (= DS) the paragraph after the code,
// and enough memory is asked for to reach the top of the stack; the heap after
// it takes what DOS gives beyond.
//
// mz_header IMAGE EXE CODE_PARAGRAPHS ENTRY STACK_TOP
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t headerBytes = 32;
constexpr uint32_t pageBytes = 512;
constexpr uint32_t paragraphBytes = 16;

void putWord(std::vector<uint8_t>& header, size_t at, uint32_t value) {
    header[at] = static_cast<uint8_t>(value & 0xFF);
    header[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint32_t number(const char* text) {
    return static_cast<uint32_t>(strtoul(text, nullptr, 0));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: %s IMAGE EXE CODE_PARAGRAPHS ENTRY STACK_TOP\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (in == nullptr) {
        perror(argv[1]);
        return 1;
    }
    std::vector<uint8_t> image;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, in)) > 0)
        image.insert(image.end(), chunk, chunk + got);
    fclose(in);

    uint32_t codeParagraphs = number(argv[3]);
    uint32_t entry = number(argv[4]);
    uint32_t stackTop = number(argv[5]);
    uint32_t imageBytes = static_cast<uint32_t>(image.size());
    uint32_t memoryEnd = codeParagraphs * paragraphBytes + stackTop;
    if (codeParagraphs * paragraphBytes > 0x10000 || imageBytes > memoryEnd || entry > 0xFFFF ||
        stackTop > 0xFFFF) {
        fprintf(stderr, "%s: the image does not fit the small model\n", argv[1]);
        return 1;
    }
    uint32_t fileBytes = headerBytes + imageBytes;
    uint32_t extraParagraphs = (memoryEnd - imageBytes + paragraphBytes - 1) / paragraphBytes;

    std::vector<uint8_t> header(headerBytes, 0);
    header[0] = 'M';
    header[1] = 'Z';
    putWord(header, 2, fileBytes % pageBytes);
    putWord(header, 4, (fileBytes + pageBytes - 1) / pageBytes);
    putWord(header, 6, 0);                            // relocations
    putWord(header, 8, headerBytes / paragraphBytes); // header paragraphs
    putWord(header, 10, extraParagraphs);             // minimum extra memory
    putWord(header, 12, 0xFFFF);                      // maximum extra memory
    putWord(header, 14, codeParagraphs);              // SS, relative to the load segment
    putWord(header, 16, stackTop);                    // SP
    putWord(header, 18, 0);                           // checksum
    putWord(header, 20, entry);                       // IP
    putWord(header, 22, 0);                           // CS, relative to the load segment
    putWord(header, 24, 0x1C);                        // relocation table offset
    putWord(header, 26, 0);                           // overlay number

    FILE* out = fopen(argv[2], "wb");
    if (out == nullptr) {
        perror(argv[2]);
        return 1;
    }
    bool written = fwrite(header.data(), 1, header.size(), out) == header.size() &&
                   fwrite(image.data(), 1, image.size(), out) == image.size();
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "%s: write failed\n", argv[2]);
        return 1;
    }
    return 0;
}
