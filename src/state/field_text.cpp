// The record field decoders: a field's bytes to its value and its text, without allocating
// (digits are made in buffers on the stack and appended to the caller's string).
#include "state/field_text.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <cstddef>

#include "state/field_reader.h"

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// A whole numeric field's value before it becomes text; SINGLE stays a binary32 value so that
// its text has binary32's shortest digits.
struct Number {
    enum class Kind { integer, single, real } kind;
    std::int64_t integer = 0;
    float single = 0;
    double real = 0;
};

Number integerNumber(std::int64_t value) { return {Number::Kind::integer, value, 0, 0}; }

std::optional<Number> decodeNumber(const RecordField& field, std::span<const unsigned char> bytes, bool mbf) {
    if (!fieldTypeOf(field).numeric) return std::nullopt;
    const auto raw = FieldReader(bytes).readUnsigned(0, fieldTypeOf(field).size);
    if (!raw) return std::nullopt;
    const std::uint64_t v = *raw;
    switch (field.typeIndex) {
    case shortTypeIndex: return integerNumber(static_cast<std::int8_t>(v));
    case integerTypeIndex: return integerNumber(static_cast<std::int16_t>(v));
    case longTypeIndex: return integerNumber(static_cast<std::int32_t>(v));
    case singleTypeIndex: {
        const auto bits = static_cast<std::uint32_t>(v);
        return Number{Number::Kind::single, 0, mbf ? mbfSingle(bits) : std::bit_cast<float>(bits), 0};
    }
    case doubleTypeIndex: return Number{Number::Kind::real, 0, 0, mbf ? mbfDouble(v) : std::bit_cast<double>(v)};
    default: return integerNumber(static_cast<std::int64_t>(v));  // BINARY, HEX, USHORT, UINTEGER
    }
}

int writeBinary(char* out, unsigned value) {
    for (int bit = 0; bit < 8; ++bit) out[bit] = value >> (7 - bit) & 1 ? '1' : '0';
    return 8;
}

int writeHexPair(char* out, unsigned value) {
    out[0] = hexDigits[value >> 4 & 15];
    out[1] = hexDigits[value & 15];
    return 2;
}

void appendHexPair(std::string& out, unsigned value) {
    char digits[2];
    out.append(digits, static_cast<std::size_t>(writeHexPair(digits, value)));
}

void appendRawHex(std::string& out, std::span<const unsigned char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(' ');
        appendHexPair(out, bytes[i]);
    }
}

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
void writeEightDigits(char* out, std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    std::memcpy(out, digitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, digitPairs + 2 * (low % 100), 2);
}

// The digits of a value below 10^8 without leading zeros; the count.
int writeShortDigits(char* out, std::uint32_t value) {
    // floor(bits * log10(2)) is the count or one less.
    const int guess = static_cast<int>(std::bit_width(value | 1)) * 1233 >> 12;
    const int count = guess + ((value | 1) >= powersOfTen[guess] ? 1 : 0);
    char* at = out + count;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, digitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(at - 2, digitPairs + 2 * value, 2);
    } else {
        at[-1] = static_cast<char>('0' + value);
    }
    return count;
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
// The count written, or 0 where this does not apply (the lowest significand of a binade, whose lower neighbour is
// nearer; a value too large or too small for 128 bits), which leaves it to the general search.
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
    // The largest j with a multiple of 10^j in [low, high]: ceil and floor divide step by step.
    int j = 0;
    while (j < 19) {
        const std::uint64_t nextHigh = high / 10;
        const std::uint64_t nextLow = low / 10 + (low % 10 != 0 ? 1 : 0);
        if (nextHigh < nextLow) break;
        high = nextHigh;
        low = nextLow;
        ++j;
    }
    // The multiple nearest V: V / 10^j rounded, ties to even.
    const std::uint64_t whole = static_cast<std::uint64_t>(twice >> unitShift);
    const Wide rest = twice & mask;
    const std::uint64_t step = powersOfTen[j];
    std::uint64_t q = whole / step;
    const Wide remainder = (static_cast<Wide>(whole % step) << unitShift) + rest;
    const Wide halfStep = static_cast<Wide>(step) << unitShift;  // compared with 2 * remainder
    if (2 * remainder > halfStep || (2 * remainder == halfStep && q % 2 != 0)) ++q;
    if (q < low || q > high) return 0;
    char digits[24];
    int n = writeDecimal(digits, q);
    const int exponent = n - 1 + j - k;
    while (n > 1 && digits[n - 1] == '0') --n;
    return writeDecimalForm(out, std::signbit(value), digits, n, exponent);
}

// The count written into out, which has room for longestNumberText characters.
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
    char* end = std::to_chars(out, out + longestNumberText, value).ptr;
    char* const e = std::find(out, end, 'e');
    if (e != end) *e = 'E';
    return static_cast<int>(end - out);
}

template <class Float>
void appendShortest(std::string& out, Float value) {
    char text[longestNumberText];
    out.append(text, static_cast<std::size_t>(writeShortest(text, value)));
}

// value >> shift (shift 1 to 31 or 63), rounded to nearest with ties to even.
template <class Unsigned>
Unsigned roundedShift(Unsigned value, int shift) {
    const Unsigned kept = value >> shift;
    const Unsigned dropped = value & ((Unsigned{1} << shift) - 1);
    const Unsigned half = Unsigned{1} << (shift - 1);
    return kept + (dropped > half || (dropped == half && (kept & 1) != 0) ? 1 : 0);
}

}  // namespace

FieldStatus appendFieldText(std::string& out, const RecordField& field, std::span<const unsigned char> bytes,
                            FieldTextOptions options) {
    assert(field.typeIndex >= 1 && field.typeIndex < endTypeIndex);
    const auto size = static_cast<std::size_t>(fieldSize(field));
    const auto present = bytes.first(std::min(size, bytes.size()));
    const FieldStatus status = present.size() < size ? FieldStatus::cut : FieldStatus::whole;
    if (options.rawHex) {
        appendRawHex(out, present);
        return status;
    }
    if (field.typeIndex == stringTypeIndex) {
        out.append(reinterpret_cast<const char*>(present.data()), present.size());
        return status;
    }
    char text[longestNumberText];
    const int count = writeNumberText(text, field, present, options.mbf);
    if (count < 0) return FieldStatus::cut;
    out.append(text, static_cast<std::size_t>(count));
    return FieldStatus::whole;
}

namespace {

int writeSigned(char* out, std::int64_t value) {
    if (value >= 0) return writeDecimal(out, static_cast<std::uint64_t>(value));
    out[0] = '-';
    return 1 + writeDecimal(out + 1, static_cast<std::uint64_t>(-value));
}

}  // namespace

int writeNumberText(char* out, const RecordField& field, std::span<const unsigned char> bytes, bool mbf) {
    assert(field.typeIndex >= 1 && field.typeIndex < endTypeIndex);
    if (field.typeIndex == stringTypeIndex) return -1;
    const auto raw = FieldReader(bytes).readUnsigned(0, fieldTypeOf(field).size);
    if (!raw) return -1;
    const std::uint64_t v = *raw;
    // The same values as decodeNumber, each type written by its own writer.
    switch (field.typeIndex) {
    case binaryTypeIndex: return writeBinary(out, static_cast<unsigned>(v));
    case hexTypeIndex: return writeHexPair(out, static_cast<unsigned>(v));
    case shortTypeIndex: return writeSigned(out, static_cast<std::int8_t>(v));
    case integerTypeIndex: return writeSigned(out, static_cast<std::int16_t>(v));
    case longTypeIndex: return writeSigned(out, static_cast<std::int32_t>(v));
    case singleTypeIndex: {
        const auto bits = static_cast<std::uint32_t>(v);
        return writeShortest(out, mbf ? mbfSingle(bits) : std::bit_cast<float>(bits));
    }
    case doubleTypeIndex: return writeShortest(out, mbf ? mbfDouble(v) : std::bit_cast<double>(v));
    default: return writeDecimal(out, v);  // USHORT, UINTEGER
    }
}

std::optional<FieldValue> fieldValue(const RecordField& field, std::span<const unsigned char> bytes, bool mbf) {
    assert(field.typeIndex >= 1 && field.typeIndex < endTypeIndex);
    const auto number = decodeNumber(field, bytes, mbf);
    if (!number) return std::nullopt;
    switch (number->kind) {
    case Number::Kind::single: return FieldValue(static_cast<double>(number->single));
    case Number::Kind::real: return FieldValue(number->real);
    case Number::Kind::integer: break;
    }
    return FieldValue(number->integer);
}

void appendFloatText(std::string& out, float value) { appendShortest(out, value); }
void appendFloatText(std::string& out, double value) { appendShortest(out, value); }

float mbfSingle(std::uint32_t bits) {
    const std::uint32_t exponent = bits >> 24;
    if (exponent == 0) return 0.0f;
    const std::uint32_t sign = (bits & 0x00800000u) << 8;
    const std::uint32_t mantissa = bits & 0x007FFFFFu;
    // binary32's biased exponent is (exponent - 129) + 127, at least 1 from an exponent of 3 up
    // and at most 253: the value fits unchanged.
    if (exponent >= 3) return std::bit_cast<float>(sign | (exponent - 2) << 23 | mantissa);
    // 2^-128 and 2^-127 lie below the normal range: the subnormal's fraction is the 24-bit
    // significand in units of 2^-149, 1 or 2 bits shorter. A round-up to 2^23 makes the encoding
    // of the smallest normal number, 2^-126, by itself.
    const std::uint32_t significand = 0x00800000u | mantissa;
    return std::bit_cast<float>(sign | roundedShift(significand, static_cast<int>(3 - exponent)));
}

double mbfDouble(std::uint64_t bits) {
    const std::uint64_t exponent = bits >> 56;
    if (exponent == 0) return 0.0;
    const std::uint64_t sign = (bits & 0x0080000000000000u) << 8;
    const std::uint64_t significand = 0x0080000000000000u | (bits & 0x007FFFFFFFFFFFFFu);
    // 56 significant bits to binary64's 53; a round-up past them (to 2^53) doubles the value.
    std::uint64_t rounded = roundedShift(significand, 3);
    std::uint64_t biased = exponent - 129 + 1023;
    if (rounded >> 53 != 0) {
        rounded >>= 1;
        ++biased;
    }
    return std::bit_cast<double>(sign | biased << 52 | (rounded & 0x000FFFFFFFFFFFFFu));
}
