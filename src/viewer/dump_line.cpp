// The dump line formatter over tables of hex digit pairs and display characters, one entry per
// byte value, built at compile time.
#include "viewer/dump_line.h"

#include <array>
#include <cassert>
#include <cstring>

namespace {

struct DumpTables {
    // A blank and the two hex digits, and a fourth blank so that a pair is one 4-byte store.
    std::array<std::array<char, 4>, 256> pair{};
    std::array<char, 256> screen{};
    std::array<char, 256> paper{};
};

constexpr DumpTables makeTables() {
    constexpr char digits[] = "0123456789ABCDEF";
    DumpTables tables;
    for (int b = 0; b < 256; ++b) {
        tables.pair[b] = {' ', digits[b >> 4], digits[b & 15], ' '};
        // Control codes would move the cursor or the paper: they show as blanks.
        tables.screen[b] = shownChar(static_cast<unsigned char>(b), DumpMedium::screen);
        tables.paper[b] = shownChar(static_cast<unsigned char>(b), DumpMedium::paper);
    }
    return tables;
}

constexpr DumpTables tables = makeTables();

}  // namespace

void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, char* out) {
    const auto perLine = static_cast<std::size_t>(bytesPerLine(width));
    assert(perLine >= 1 && bytes.size() <= perLine);
    char* hex = out;
    char* const gap = out + 3 * perLine;
    char* shown = gap + 2;
    const auto& display = medium == DumpMedium::paper ? tables.paper : tables.screen;
    // The fourth byte of each pair lands where the next pair or the gap begins.
    for (unsigned char b : bytes) {
        std::memcpy(hex, tables.pair[b].data(), 4);
        hex += 3;
        *shown++ = display[b];
    }
    const std::size_t empty = perLine - bytes.size();
    if (empty == 0) {
        gap[1] = ' ';  // the last pair wrote gap[0]
        return;
    }
    std::memset(hex, ' ', 3 * empty + 2);
    std::memset(shown, ' ', empty);
}

void showChars(std::span<const unsigned char> bytes, DumpMedium medium, char* out) {
    // shownChar without a branch, which the compiler turns into vector compares.
    const std::size_t count = bytes.size();
    const unsigned char* in = bytes.data();
    if (medium == DumpMedium::paper) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char b = in[i];
            out[i] = static_cast<char>(b < 32 || static_cast<unsigned char>(b - 127) <= 32 ? ' ' : b);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(in[i] < 32 ? ' ' : in[i]);
    }
}

void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, std::string& text) {
    text.resize(dumpLineLength(width));
    formatDumpLine(bytes, width, medium, text.data());
}
