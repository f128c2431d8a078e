// The record field decoders: a field's bytes to its value and its text, without allocating
// (digits are made in buffers on the stack and appended to the caller's string).
#include "state/field_text.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>

#include "state/field_reader.h"
#include "state/number_text.h"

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

template <class Float>
void appendShortest(std::string& out, Float value) {
    char text[longestFloatText];
    out.append(text, static_cast<std::size_t>(writeFloatText(text, value)));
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
    const auto number = decodeNumber(field, bytes, mbf);
    if (!number) return -1;
    if (field.typeIndex == binaryTypeIndex) return writeBinary(out, static_cast<unsigned>(number->integer));
    if (field.typeIndex == hexTypeIndex) return writeHexPair(out, static_cast<unsigned>(number->integer));
    switch (number->kind) {
    case Number::Kind::single: return writeFloatText(out, number->single);
    case Number::Kind::real: return writeFloatText(out, number->real);
    case Number::Kind::integer: break;
    }
    return writeSigned(out, number->integer);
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
