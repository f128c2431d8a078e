// The record field decoders: a field's bytes to its value and its text, without allocating
// (digits are made in buffers on the stack and appended to the caller's string).
#include "state/field_text.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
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

void appendDecimal(std::string& out, std::int64_t value) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendBinary(std::string& out, unsigned value) {
    char digits[8];
    for (int bit = 0; bit < 8; ++bit) digits[bit] = value >> (7 - bit) & 1 ? '1' : '0';
    out.append(digits, sizeof digits);
}

void appendHexPair(std::string& out, unsigned value) {
    const char digits[2] = {hexDigits[value >> 4 & 15], hexDigits[value & 15]};
    out.append(digits, sizeof digits);
}

void appendRawHex(std::string& out, std::span<const unsigned char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(' ');
        appendHexPair(out, bytes[i]);
    }
}

// The common case of a value with at most four decimals, such as a price, without the general
// shortest-digits search: where values lie closer together than half of 10^-4, at most one text
// of four decimals reads back as the value, so its digits m (m / 10^4 rounds to the value) are
// the shortest ones once their trailing zeros go, and are written as std::to_chars writes them
// when its fixed form is no longer than its scientific one (ties go to fixed). False when it
// does not apply; one multiplication and one division decide that.
template <class Float>
bool appendFewDecimals(std::string& out, Float value) {
    using Bits = std::conditional_t<std::is_same_v<Float, double>, std::uint64_t, std::uint32_t>;
    // Below these every integer is exact and the spacing of values is well below one.
    constexpr Float limit = std::is_same_v<Float, double> ? Float(1e15) : Float(1e6);
    constexpr Float exact = std::is_same_v<Float, double> ? Float(9007199254740992.0) : Float(16777216.0f);
    constexpr Float scale = 10000;
    const Float magnitude = std::fabs(value);
    if (!(magnitude >= Float(1e-3)) || magnitude >= limit) return false;
    const Float spacing = std::bit_cast<Float>(static_cast<Bits>(std::bit_cast<Bits>(magnitude) + 1)) - magnitude;
    if (2 * spacing * scale >= 1) return false;
    const Float scaled = magnitude * scale;
    if (scaled >= exact) return false;
    // The product may be a little off: the digits are the integer next to it that reads back.
    const auto near = static_cast<std::int64_t>(scaled + Float(0.5));
    std::int64_t m = 0;
    for (const std::int64_t candidate : {near, near - 1, near + 1}) {
        if (candidate > 0 && static_cast<Float>(candidate) / scale == magnitude) {
            m = candidate;
            break;
        }
    }
    if (m == 0) return false;
    int k = 4;
    while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
    }
    char digits[24];
    const auto n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
    int significant = n;
    while (significant > 1 && digits[significant - 1] == '0') --significant;
    const int exponent = n - k - 1;
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
    const int scientific = significant + (significant > 1 ? 1 : 0) + 2 + exponentDigits;
    const int fixed = (n > k ? n - k : 1) + (k > 0 ? 1 + k : 0);
    if (fixed > scientific) return false;
    if (std::signbit(value)) out.push_back('-');
    if (n > k) {
        out.append(digits, static_cast<std::size_t>(n - k));
    } else {
        out.push_back('0');
    }
    if (k > 0) {
        out.push_back('.');
        if (n < k) out.append(static_cast<std::size_t>(k - n), '0');
        out.append(digits + std::max(0, n - k), static_cast<std::size_t>(std::min(n, k)));
    }
    return true;
}

template <class Float>
void appendShortest(std::string& out, Float value) {
    if (appendFewDecimals(out, value)) return;
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(std::signbit(value) ? "-Inf" : "+Inf");
        return;
    }
    // 24 characters at most (-2.2250738585072014e-308); std::to_chars's exponent already has
    // its sign and at least two digits.
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    std::replace(text, end, 'e', 'E');
    out.append(text, end);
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
    const auto number = decodeNumber(field, present, options.mbf);
    if (!number) return FieldStatus::cut;
    if (field.typeIndex == binaryTypeIndex) {
        appendBinary(out, static_cast<unsigned>(number->integer));
    } else if (field.typeIndex == hexTypeIndex) {
        appendHexPair(out, static_cast<unsigned>(number->integer));
    } else if (number->kind == Number::Kind::single) {
        appendShortest(out, number->single);
    } else if (number->kind == Number::Kind::real) {
        appendShortest(out, number->real);
    } else {
        appendDecimal(out, number->integer);
    }
    return FieldStatus::whole;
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
