// The dump line formatter over tables of hex digit pairs and display characters, one entry per
// byte value, built at compile time.
#include "viewer/dump_line.h"

#include <array>
#include <cassert>
#include <cstring>

#include "state/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define TRELVIX_DUMP_VECTOR 1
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

#ifdef TRELVIX_DUMP_VECTOR
// Sixteen bytes at a time with byte shuffles (SSSE3, which every processor with AVX2 has): the
// two hex digits of each byte side by side, then spread over three 16-byte stores of
// " XX" slots; for output store o, char c, the slot is k = (16o + c) / 3 and the char within it
// r = (16o + c) % 3: a blank (r 0) or the high or low digit of byte k, taken from the pairs of
// bytes 0-7 or of bytes 8-15.
struct SlotShuffles {
    std::array<std::array<unsigned char, 16>, 3> firstHalf{};
    std::array<std::array<unsigned char, 16>, 3> secondHalf{};
    std::array<std::array<unsigned char, 16>, 3> blanks{};
};

constexpr SlotShuffles makeShuffles() {
    SlotShuffles s;
    for (int o = 0; o < 3; ++o) {
        for (int c = 0; c < 16; ++c) {
            const int g = 16 * o + c, k = g / 3, r = g % 3;
            s.firstHalf[o][c] = s.secondHalf[o][c] = 0x80;  // a zero byte
            s.blanks[o][c] = r == 0 ? ' ' : 0;
            if (r == 0) continue;
            const int pair = 2 * (k % 8) + (r - 1);
            (k < 8 ? s.firstHalf : s.secondHalf)[o][c] = static_cast<unsigned char>(pair);
        }
    }
    return s;
}

constexpr SlotShuffles shuffles = makeShuffles();

__attribute__((target("ssse3"))) inline __m128i loadTable(const std::array<unsigned char, 16>& t) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()));
}

// Formats the n bytes of in (n at least 16) in 16-byte pieces, the last of them overlapping the
// one before when n is not a multiple of 16 (it writes the same characters again).
__attribute__((target("ssse3"))) void formatPieces(const unsigned char* in, std::size_t n, char* hex, char* shown,
                                                  bool paper) {
    const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    for (std::size_t done = 0;; done += 16) {
        if (done + 16 > n) done = n - 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
        const __m128i first = _mm_unpacklo_epi8(high, low);
        const __m128i second = _mm_unpackhi_epi8(high, low);
        char* const out = hex + 3 * done;
        for (int o = 0; o < 3; ++o) {
            const __m128i slots = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(first, loadTable(shuffles.firstHalf[o])),
                             _mm_shuffle_epi8(second, loadTable(shuffles.secondHalf[o]))),
                loadTable(shuffles.blanks[o]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * o), slots);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + done), shownBytes(v, paper));
        if (done + 16 == n) return;
    }
}
#endif

}  // namespace

void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, char* out) {
    const auto perLine = static_cast<std::size_t>(bytesPerLine(width));
    assert(perLine >= 1 && bytes.size() <= perLine);
    char* hex = out;
    char* const gap = out + 3 * perLine;
    char* shown = gap + 2;
    const auto& display = medium == DumpMedium::paper ? tables.paper : tables.screen;
    std::size_t done = 0;
#ifdef TRELVIX_DUMP_VECTOR
    if (bytes.size() >= 16 && processorHasAvx2()) {
        formatPieces(bytes.data(), bytes.size(), hex, shown, medium == DumpMedium::paper);
        done = bytes.size();
        hex += 3 * done;
        shown += done;
    }
#endif
    // The fourth byte of each pair lands where the next pair or the gap begins.
    for (unsigned char b : bytes.subspan(done)) {
        std::memcpy(hex, tables.pair[b].data(), 4);
        hex += 3;
        *shown++ = display[b];
    }
    const std::size_t empty = perLine - bytes.size();
    if (empty == 0) {
        gap[0] = gap[1] = ' ';
        return;
    }
    std::memset(hex, ' ', 3 * empty + 2);
    std::memset(shown, ' ', empty);
}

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
