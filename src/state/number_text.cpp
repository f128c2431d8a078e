// Numbers as text in buffers on the stack: integers' decimal digits by their size, and the
// floats' shortest digits, found in exact integer arithmetic for values of moderate size and by
// std::to_chars for the rest.
#include "state/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr std::uint64_t powersOfTen[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000,
                                         10000000000000000000u};

constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly eight digits of a value below 10^8, leading zeros included.
[[gnu::always_inline]] inline void writeEightDigits(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    std::memcpy(out, digitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, digitPairs + 2 * (low % 100), 2);
}

// The head of a number: one digit of a value below 10, two of one below 100; the count.
[[gnu::always_inline]] inline int writeHead(char* out, std::uint32_t value) {
    if (value < 10) {
        out[0] = static_cast<char>('0' + value);
        return 1;
    }
    std::memcpy(out, digitPairs + 2 * value, 2);
    return 2;
}

// Exactly four digits of a value below 10^4.
[[gnu::always_inline]] inline void writeFourDigits(char* out, std::uint32_t value) {
    std::memcpy(out, digitPairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (value % 100), 2);
}

// The digits of a value below 10^8 without leading zeros, by its size: a head of one or two
// digits, then pairs; the count.
int writeShortDigits(char* out, std::uint32_t value) {
    if (value < 100) return writeHead(out, value);
    if (value < 10000) {
        const int head = writeHead(out, value / 100);
        std::memcpy(out + head, digitPairs + 2 * (value % 100), 2);
        return head + 2;
    }
    if (value < 1000000) {
        const int head = writeHead(out, value / 10000);
        writeFourDigits(out + head, value % 10000);
        return head + 4;
    }
    const int head = writeHead(out, value / 1000000);
    const std::uint32_t rest = value % 1000000;
    std::memcpy(out + head, digitPairs + 2 * (rest / 10000), 2);
    writeFourDigits(out + head + 2, rest % 10000);
    return head + 6;
}

}  // namespace

int writeDecimal(char* out, std::uint64_t value) {
    constexpr std::uint64_t eight = 100000000;
    if (value < eight) return writeShortDigits(out, static_cast<std::uint32_t>(value));
    if (value < eight * eight) {
        const int count = writeShortDigits(out, static_cast<std::uint32_t>(value / eight));
        writeEightDigits(out + count, static_cast<std::uint32_t>(value % eight));
        return count + 8;
    }
    const int count = writeShortDigits(out, static_cast<std::uint32_t>(value / (eight * eight)));
    writeEightDigits(out + count, static_cast<std::uint32_t>(value / eight % eight));
    writeEightDigits(out + count + 8, static_cast<std::uint32_t>(value % eight));
    return count + 16;
}

namespace {

// Digits and where the decimal point goes, written as std::to_chars writes its shortest form:
// fixed when that is no longer than scientific (ties go to fixed), the exponent as E+nn.
// `digits` are the n significant digits (no trailing zero unless n is 1), the first of them
// worth 10^exponent. The count written.
int writeDecimalForm(char* const out, bool negative, const char* digits, int n, int exponent) {
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    const int fixed = exponent >= 0 ? (n > exponent + 1 ? n + 1 : exponent + 1) : n + 1 - exponent;
    char* at = out;
    if (negative) *at++ = '-';
    const auto copy = [&](const char* from, int count) {
        std::memcpy(at, from, static_cast<std::size_t>(count));
        at += count;
    };
    const auto zeros = [&](int count) {
        std::memset(at, '0', static_cast<std::size_t>(count));
        at += count;
    };
    if (fixed <= scientific) {
        if (exponent < 0) {
            copy("0.", 2);
            zeros(-exponent - 1);
            copy(digits, n);
        } else if (n > exponent + 1) {
            copy(digits, exponent + 1);
            *at++ = '.';
            copy(digits + exponent + 1, n - exponent - 1);
        } else {
            copy(digits, n);
            zeros(exponent + 1 - n);
        }
    } else {
        *at++ = digits[0];
        if (n > 1) {
            *at++ = '.';
            copy(digits + 1, n - 1);
        }
        *at++ = 'E';
        *at++ = exponent < 0 ? '-' : '+';
        const int shown = std::abs(exponent);
        if (shown < 10) *at++ = '0';
        at += writeDecimal(at, static_cast<std::uint64_t>(shown));
    }
    return static_cast<int>(at - out);
}

__extension__ typedef unsigned __int128 Wide;

// The shortest digits of a finite, normal float of moderate size, found in exact integer
// arithmetic rather than by the general search: the value is M * 2^-s (M its significand), and
// every decimal strictly between its neighbours' midpoints (on them too when M is even, as
// reading rounds ties to even) reads back as it. Scaled by 10^k so that the value V has at
// least `precision` digits before the point, that interval is more than one unit wide; the
// digits are those of the multiple of the largest power 10^j that lies in it, and of those the
// one nearest V (ties to even), which lies in it too because the interval is symmetric about V.
// The count written, or 0 where this does not apply (the lowest significand of a binade, whose
// lower neighbour is nearer; a value too large or too small for 128 bits), which leaves it to
// the general search.
template <class Float>
int writeExactShortest(char* out, Float value) {
    using Bits = std::conditional_t<std::is_same_v<Float, double>, std::uint64_t, std::uint32_t>;
    constexpr int fractionBits = std::numeric_limits<Float>::digits - 1;
    constexpr int bias = std::numeric_limits<Float>::max_exponent - 1;
    constexpr int precision = std::is_same_v<Float, double> ? 16 : 8;  // V >= 10^precision
    const auto bits = std::bit_cast<Bits>(value);
    const int biased = static_cast<int>(bits >> fractionBits) & (2 * bias + 1);
    const std::uint64_t fraction = bits & ((Bits{1} << fractionBits) - 1);
    if (biased == 0 || biased == 2 * bias + 1 || fraction == 0) return 0;
    const std::uint64_t significand = fraction | std::uint64_t{1} << fractionBits;
    // value = significand * 2^-shift, and 2^binary <= value < 2^(binary + 1).
    const int shift = bias + fractionBits - biased;
    const int binary = fractionBits - shift;
    if (shift < 1 || shift > 62) return 0;
    // floor(binary * log10(2)), at most one below the true decimal exponent: V then lies in
    // [10^precision, 10^(precision + 2)).
    const int decimal = (binary * 78913) >> 18;
    const int k = precision - decimal;
    if (k < 0 || k > 19) return 0;
    // Twice the value and the interval's half-width, in units of 2^-(shift + 1) of V.
    const int unitShift = shift + 1;
    const Wide twice = static_cast<Wide>(2 * significand) * powersOfTen[k];
    const Wide half = powersOfTen[k];
    const Wide mask = (Wide{1} << unitShift) - 1;
    const bool even = significand % 2 == 0;
    const Wide upper = twice + half;
    const Wide lower = twice - half;
    std::uint64_t high = static_cast<std::uint64_t>(upper >> unitShift);
    if ((upper & mask) == 0 && !even) --high;
    std::uint64_t low = static_cast<std::uint64_t>(lower >> unitShift);
    if ((lower & mask) != 0 || !even) ++low;
    if (low > high) return 0;
    // The largest j with a multiple of 10^j in [low, high]: ceil and floor divide step by step,
    // and V's integer part loses its last digit with each step, which the rounding below needs:
    // the last digit taken off, and whether any digit after it (or V's fraction) is not zero.
    const Wide rest = twice & mask;
    std::uint64_t q = static_cast<std::uint64_t>(twice >> unitShift);
    bool restNotZero = rest != 0;
    int lastTaken = -1;
    int j = 0;
    while (j < 19) {
        const std::uint64_t nextHigh = high / 10;
        const std::uint64_t nextLow = low / 10 + (low % 10 != 0 ? 1 : 0);
        if (nextHigh < nextLow) break;
        high = nextHigh;
        low = nextLow;
        if (lastTaken > 0) restNotZero = true;
        lastTaken = static_cast<int>(q % 10);
        q /= 10;
        ++j;
    }
    // The multiple nearest V: V / 10^j rounded, ties to even.
    bool up;
    if (j == 0) {
        const Wide twiceRest = 2 * rest;
        const Wide unit = Wide{1} << unitShift;
        up = twiceRest > unit || (twiceRest == unit && q % 2 != 0);
    } else {
        up = lastTaken > 5 || (lastTaken == 5 && (restNotZero || q % 2 != 0));
    }
    if (up) ++q;
    if (q < low || q > high) return 0;
    char digits[24];
    int n = writeDecimal(digits, q);
    const int exponent = n - 1 + j - k;
    while (n > 1 && digits[n - 1] == '0') --n;
    return writeDecimalForm(out, std::signbit(value), digits, n, exponent);
}

template <class Float>
int writeShortest(char* out, Float value) {
    if (const int count = writeExactShortest(out, value)) return count;
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        std::memcpy(out, std::signbit(value) ? "-Inf" : "+Inf", 4);
        return 4;
    }
    // 24 characters at most (-2.2250738585072014e-308); std::to_chars's exponent already has
    // its sign and at least two digits.
    char* end = std::to_chars(out, out + longestFloatText, value).ptr;
    char* const e = std::find(out, end, 'e');
    if (e != end) *e = 'E';
    return static_cast<int>(end - out);
}

}  // namespace

int writeFloatText(char* out, float value) { return writeShortest(out, value); }
int writeFloatText(char* out, double value) { return writeShortest(out, value); }
