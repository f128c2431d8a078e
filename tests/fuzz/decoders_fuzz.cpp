// Fuzz target: the record field decoders. Any type, STRING size, options and bytes (the field
// whole, cut by the end, or followed by more): the text is appended after what the string held,
// no wider than the type allows, a cut field says so, IEEE floats as std::to_chars writes them,
// an MBF value with exponent 0 is zero, and a numeric field's value is the one its text shows.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/table_invariants.h"
#include "state/field_reader.h"
#include "state/field_text.h"

namespace {

using Bytes = std::vector<unsigned char>;

template <class Float>
Float parsed(std::string text) {
    std::replace(text.begin(), text.end(), 'E', 'e');
    Float value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    require(error == std::errc() && end == text.data() + text.size(), "float text does not read back");
    return value;
}

// The text of an IEEE float with these bits: NaN, a signed infinity, or the shortest digits that
// read back, as std::to_chars writes them.
template <class Float, class Bits>
void checkIeee(const std::string& text, Bits bits, double value) {
    const auto ieee = std::bit_cast<Float>(bits);
    if (std::isnan(ieee)) {
        require(text == "NaN" && std::isnan(value), "NaN not shown as NaN");
    } else if (std::isinf(ieee)) {
        require(text == (ieee < 0 ? "-Inf" : "+Inf") && value == ieee, "infinity not shown as +Inf or -Inf");
    } else {
        require(std::bit_cast<Bits>(parsed<Float>(text)) == bits, "IEEE text does not read back as its bits");
        // The shortest digits are std::to_chars's own, whichever way they were found.
        char reference[64];
        char* end = std::to_chars(reference, reference + sizeof reference, ieee).ptr;
        std::replace(reference, end, 'e', 'E');
        require(text == std::string(reference, end), "IEEE text differs from std::to_chars's shortest form");
        require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(static_cast<double>(ieee)),
                "value differs from the IEEE float");
    }
}

// An MBF value: zero for exponent 0, else finite, non-zero, with the sign of its sign bit, inside
// 2^-128 to 2^127, its text reading back as the value.
template <class Float>
void checkMbf(const std::string& text, const Bytes& bytes, double value) {
    const unsigned exponent = bytes.back();
    const bool negative = (bytes[bytes.size() - 2] & 0x80) != 0;
    if (exponent == 0) {
        require(text == "0" && std::bit_cast<std::uint64_t>(value) == 0, "MBF with exponent 0 is not zero");
        return;
    }
    require(std::isfinite(value) && value != 0, "MBF value not finite or zero");
    require(std::signbit(value) == negative, "MBF value has the wrong sign");
    require(std::fabs(value) >= 0x1p-128 && std::fabs(value) <= 0x1p127, "MBF value out of range");
    require(static_cast<double>(parsed<Float>(text)) == value, "MBF text does not read back as its value");
}

void checkInteger(int type, const std::string& text, std::int64_t value) {
    const int base = type == binaryTypeIndex ? 2 : type == hexTypeIndex ? 16 : 10;
    std::int64_t shown = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), shown, base);
    require(error == std::errc() && end == text.data() + text.size() && shown == value, "integer text differs from its value");
    if (type == binaryTypeIndex) require(text.size() == 8, "BINARY not 8 digits");
    if (type == hexTypeIndex) {
        require(text.size() == 2 && std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'f'; }),
                "HEX not 2 upper-case digits");
    }
    const std::int64_t lowest[] = {0, 0, 0, -128, 0, -32768, 0, -2147483648LL};
    const std::int64_t highest[] = {0, 255, 255, 127, 255, 32767, 65535, 2147483647LL};
    require(value >= lowest[type] && value <= highest[type], "integer value outside its type's range");
}

void checkField(const RecordField& field, const Bytes& bytes, FieldTextOptions options) {
    const auto size = static_cast<std::size_t>(fieldSize(field));
    const std::size_t present = std::min(size, bytes.size());
    std::string out = "#";
    const FieldStatus status = appendFieldText(out, field, bytes, options);
    require(out.front() == '#', "the string's text before the field changed");
    require((status == FieldStatus::cut) == (bytes.size() < size), "cut status differs from the bytes there are");
    const std::string text = out.substr(1);
    const auto value = fieldValue(field, bytes, options.mbf);
    const bool numeric = field.typeIndex != stringTypeIndex;
    require(value.has_value() == (numeric && status == FieldStatus::whole), "value given for a cut field or STRING");

    if (options.rawHex) {
        require(text.size() == (present == 0 ? 0 : 3 * present - 1), "raw hex not 3 characters a byte");
        require(text.size() <= static_cast<std::size_t>(fieldTextWidth(field, options)), "raw hex wider than 3n-1");
        for (std::size_t i = 0; i < present; ++i) {
            unsigned pair = 0;
            std::from_chars(text.data() + 3 * i, text.data() + 3 * i + 2, pair, 16);
            require(pair == bytes[i] && (i + 1 == present || text[3 * i + 2] == ' '), "raw hex differs from the bytes");
        }
        return;
    }
    if (!numeric) {
        require(text == std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(present)),
                "STRING text differs from its bytes");
        return;
    }
    if (status == FieldStatus::cut) {
        require(text.empty(), "a cut number has text");
        return;
    }
    require(!text.empty() && text.size() <= static_cast<std::size_t>(fieldWidth(field)), "number wider than its type");
    const auto raw = FieldReader(bytes).readUnsigned(0, static_cast<int>(size));
    require(raw.has_value(), "reader refuses a whole field");
    if (field.typeIndex == singleTypeIndex || field.typeIndex == doubleTypeIndex) {
        require(std::holds_alternative<double>(*value), "float field with an integer value");
        const double real = std::get<double>(*value);
        const Bytes own(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        const bool single = field.typeIndex == singleTypeIndex;
        if (options.mbf && single) {
            checkMbf<float>(text, own, real);
        } else if (options.mbf) {
            checkMbf<double>(text, own, real);
        } else if (single) {
            checkIeee<float>(text, static_cast<std::uint32_t>(*raw), real);
        } else {
            checkIeee<double>(text, *raw, real);
        }
    } else {
        require(std::holds_alternative<std::int64_t>(*value), "integer field with a float value");
        checkInteger(field.typeIndex, text, std::get<std::int64_t>(*value));
    }
}

// Every read of the reader against the bytes themselves: a value exactly when it fits.
void checkReader(const Bytes& bytes) {
    const FieldReader reader(bytes);
    for (std::size_t offset = 0; offset <= bytes.size() + 8; ++offset) {
        for (int width : {1, 2, 4, 8}) {
            const auto value = reader.readUnsigned(offset, width);
            const bool fits = offset + static_cast<std::size_t>(width) <= bytes.size();
            require(value.has_value() == fits, "reader's answer differs from the span's end");
            if (!fits) continue;
            std::uint64_t expected = 0;
            for (int i = width - 1; i >= 0; --i) expected = expected << 8 | bytes[offset + static_cast<std::size_t>(i)];
            require(*value == expected, "reader's value differs from the bytes");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int type = input.ConsumeIntegralInRange<int>(binaryTypeIndex, stringTypeIndex);
    const int stringSize = input.ConsumeIntegralInRange<int>(0, 255);
    FieldTextOptions options;
    options.mbf = input.ConsumeBool();
    options.rawHex = input.ConsumeBool();
    // A block of exactly the bytes there are, so that the sanitizer stops any read beyond it.
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    const Bytes bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(rest.size(), 300)));
    const RecordField field{type, type == stringTypeIndex ? stringSize : fieldTypeTable[type - 1].size, 0};
    checkField(field, bytes, options);
    checkReader(bytes);
    return 0;
}
