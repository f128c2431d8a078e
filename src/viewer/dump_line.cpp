// The dump line formatter over tables of hex digit pairs and display characters, one entry per
// byte value, built at compile time.
#include "viewer/dump_line.h"

#include <array>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// shownChar without a branch.
constexpr char shownByte(unsigned char b, bool paper) {
    return static_cast<char>(b < 32 || (paper && static_cast<unsigned char>(b - 127) <= 32) ? ' ' : b);
}

#if defined(__SSE2__)
// Sixteen bytes at once: blanks where a byte is below 32, or on paper from 127 to 159.
__m128i shownBytes(__m128i b, bool paper) {
    const auto atMost = [](__m128i v, char limit) {
        const __m128i l = _mm_set1_epi8(limit);
        return _mm_cmpeq_epi8(_mm_min_epu8(v, l), v);
    };
    __m128i blank = atMost(b, 31);
    if (paper) blank = _mm_or_si128(blank, atMost(_mm_sub_epi8(b, _mm_set1_epi8(127)), 32));
    return _mm_or_si128(_mm_and_si128(blank, _mm_set1_epi8(' ')), _mm_andnot_si128(blank, b));
}
#endif

}  // namespace

void showChars(std::span<const unsigned char> bytes, DumpMedium medium, char* out) {
    const std::size_t count = bytes.size();
    const unsigned char* in = bytes.data();
    const bool paper = medium == DumpMedium::paper;
#if defined(__SSE2__)
    if (count >= 16) {
        // Pieces of sixteen, the last one overlapping the one before where the count is no
        // multiple of sixteen: bytes shown twice come out the same, as the mapping changes no
        // byte it has made (so the output may be the input too).
        for (std::size_t at = 0;; at += 16) {
            if (at > count - 16) at = count - 16;
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), shownBytes(b, paper));
            if (at == count - 16) return;
        }
    }
#endif
    for (std::size_t i = 0; i < count; ++i) out[i] = shownByte(in[i], paper);
}

void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, std::string& text) {
    text.resize(dumpLineLength(width));
    formatDumpLine(bytes, width, medium, text.data());
}
