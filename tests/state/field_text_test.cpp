// The record field decoders: integers, IEEE and MBF floats, strings, raw hex and fields cut by
// the end of the file, the value of a numeric field, and that no text is wider than its type.
#include "state/field_text.h"
#include "state/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

RecordField fieldOf(int typeIndex, int stringSize = 0) {
    return {typeIndex, typeIndex == stringTypeIndex ? stringSize : fieldTypeTable[typeIndex - 1].size, 0};
}

const char* keyword(int typeIndex) { return fieldTypeTable[typeIndex - 1].keyword.data(); }

Bytes littleEndian(std::uint64_t bits, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return bytes;
}

struct Decoded {
    FieldStatus status;
    std::string text;
};

// The text appended after a prefix, which must stay as it was.
Decoded decode(const RecordField& field, std::span<const unsigned char> bytes, FieldTextOptions options = {}) {
    std::string out = "|";
    const FieldStatus status = appendFieldText(out, field, bytes, options);
    EXPECT_EQ(out.front(), '|');
    return {status, out.substr(1)};
}

std::string wholeText(const RecordField& field, std::span<const unsigned char> bytes, FieldTextOptions options = {}) {
    const Decoded decoded = decode(field, bytes, options);
    EXPECT_EQ(decoded.status, FieldStatus::whole) << keyword(field.typeIndex);
    return decoded.text;
}

std::string singleText(std::uint32_t bits, bool mbf = false) {
    return wholeText(fieldOf(singleTypeIndex), littleEndian(bits, 4), {.mbf = mbf});
}

std::string doubleText(std::uint64_t bits, bool mbf = false) {
    return wholeText(fieldOf(doubleTypeIndex), littleEndian(bits, 8), {.mbf = mbf});
}

// The text read back as the program's text says it: std::from_chars takes a lower-case e.
template <class Float>
Float parsed(std::string text) {
    std::replace(text.begin(), text.end(), 'E', 'e');
    Float value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(FieldText, Integers) {
    const struct {
        int typeIndex;
        Bytes bytes;
        const char* text;
    } cases[] = {
        {binaryTypeIndex, {0x80}, "10000000"},      {binaryTypeIndex, {0x00}, "00000000"},
        {binaryTypeIndex, {0x01}, "00000001"},      {binaryTypeIndex, {0xA5}, "10100101"},
        {hexTypeIndex, {0x0A}, "0A"},               {hexTypeIndex, {0xFF}, "FF"},
        {hexTypeIndex, {0x00}, "00"},               {shortTypeIndex, {0x80}, "-128"},
        {shortTypeIndex, {0x7F}, "127"},            {shortTypeIndex, {0xFF}, "-1"},
        {shortTypeIndex, {0x00}, "0"},              {ushortTypeIndex, {0xFF}, "255"},
        {ushortTypeIndex, {0x80}, "128"},           {integerTypeIndex, {0x00, 0x80}, "-32768"},
        {integerTypeIndex, {0xFF, 0x7F}, "32767"},  {integerTypeIndex, {0x34, 0x12}, "4660"},
        {integerTypeIndex, {0xFF, 0xFF}, "-1"},     {uintegerTypeIndex, {0xFF, 0xFF}, "65535"},
        {uintegerTypeIndex, {0x00, 0x80}, "32768"}, {uintegerTypeIndex, {0x34, 0x12}, "4660"},
        {longTypeIndex, {0x00, 0x00, 0x00, 0x80}, "-2147483648"},
        {longTypeIndex, {0xFF, 0xFF, 0xFF, 0x7F}, "2147483647"},
        {longTypeIndex, {0x78, 0x56, 0x34, 0x12}, "305419896"},
        {longTypeIndex, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeText(fieldOf(c.typeIndex), c.bytes), c.text) << keyword(c.typeIndex);
        // The MBF setting is for floats only.
        EXPECT_EQ(wholeText(fieldOf(c.typeIndex), c.bytes, {.mbf = true}), c.text) << keyword(c.typeIndex);
        // The writer the row loops use gives the same text.
        char text[longestNumberText];
        const int count = writeNumberText(text, fieldOf(c.typeIndex), c.bytes, false);
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max(count, 0))), c.text) << keyword(c.typeIndex);
    }
    // The digit writer over every count, at both ends.
    for (std::uint64_t power = 1; power <= 10000000000000000000u; power *= 10) {
        for (const std::uint64_t value : {power - 1, power, power + 1}) {
            char text[24];
            EXPECT_EQ(std::string(text, static_cast<std::size_t>(writeDecimal(text, value))), std::to_string(value));
        }
        if (power == 10000000000000000000u) break;
    }
    char text[24];
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(writeDecimal(text, UINT64_MAX))), std::to_string(UINT64_MAX));
    // Every digit count of a field, at both ends.
    for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
        for (const std::int64_t value : {power - 1, power, -power, 1 - power}) {
            const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
            const Bytes bytes = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                 static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
            EXPECT_EQ(wholeText(fieldOf(longTypeIndex), bytes), std::to_string(value));
        }
    }
}

TEST(FieldText, IeeeSingle) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {12.5f, "12.5"},
        {0.99f, "0.99"},
        {0.1f, "0.1"},  // binary32's shortest digits, not those of the double it widens to
        {1e30f, "1E+30"},
        {100000.0f, "1E+05"},
        {16777216.0f, "16777216"},
        {-2.3509887e-36f, "-2.3509887E-36"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {FLT_MAX, "3.4028235E+38"},
        {-FLT_MIN, "-1.1754944E-38"},
        {std::bit_cast<float>(0x00000001u), "1E-45"},           // the smallest subnormal
        {std::bit_cast<float>(0x007FFFFFu), "1.1754942E-38"},   // the largest subnormal
        {std::bit_cast<float>(0x83AA242Du), "-1.00000075E-36"}, // as long as a SINGLE gets
    };
    for (const auto& c : cases) EXPECT_EQ(singleText(bitsOf(c.value)), c.text) << c.text;
    EXPECT_EQ(wholeText(fieldOf(singleTypeIndex), Bytes{0x00, 0x00, 0x48, 0x41}), "12.5");
}

TEST(FieldText, IeeeDouble) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {0.1, "0.1"},
        {123456789012.0, "123456789012"},
        {1e16, "1E+16"},
        {1e22, "1E+22"},
        {1e-7, "1E-07"},
        {0.0, "0"},
        {-0.0, "-0"},
        {DBL_MAX, "1.7976931348623157E+308"},
        {-DBL_MIN, "-2.2250738585072014E-308"},
        {std::bit_cast<double>(std::uint64_t{1}), "5E-324"},
        {std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}), "2.225073858507201E-308"},
    };
    for (const auto& c : cases) EXPECT_EQ(doubleText(bitsOf(c.value)), c.text) << c.text;
    EXPECT_EQ(wholeText(fieldOf(doubleTypeIndex), Bytes{0, 0, 0, 0, 0, 0, 0x29, 0x40}), "12.5");
}

TEST(FieldText, NanAndInfinity) {
    const std::uint32_t singleNans[] = {0x7FC00000u, 0x7F800001u, 0xFFC00000u, 0xFF800001u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (std::uint32_t bits : singleNans) EXPECT_EQ(singleText(bits), "NaN") << std::hex << bits;
    const std::uint64_t doubleNans[] = {0x7FF8000000000000u, 0x7FF0000000000001u, 0xFFF8000000000000u,
                                        0xFFF0000000000001u, 0x7FFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu};
    for (std::uint64_t bits : doubleNans) EXPECT_EQ(doubleText(bits), "NaN") << std::hex << bits;
    EXPECT_EQ(singleText(0x7F800000u), "+Inf");
    EXPECT_EQ(singleText(0xFF800000u), "-Inf");
    EXPECT_EQ(doubleText(0x7FF0000000000000u), "+Inf");
    EXPECT_EQ(doubleText(0xFFF0000000000000u), "-Inf");
}

// Any finite value's text reads back as the same bits, float as float and double as double:
// random bit patterns, and patterns near the ends of the exponent range and of the mantissa.
TEST(FieldText, IeeeTextReadsBackAsTheSameBits) {
    std::mt19937_64 random(20240611);
    int singles = 0, doubles = 0;
    for (int i = 0; i < 300000; ++i) {
        std::uint64_t bits = random();
        if (i % 3 == 1) bits &= 0x80FFFFFF000FFFFFu;  // small exponents: subnormals and near them
        if (i % 3 == 2) bits |= 0x7F000000FFF00000u;  // exponents near the top
        const auto single = static_cast<std::uint32_t>(bits >> 32);
        if (std::isfinite(std::bit_cast<float>(single))) {
            ++singles;
            const std::string text = singleText(single);
            ASSERT_EQ(bitsOf(parsed<float>(text)), single) << text;
        }
        if (std::isfinite(std::bit_cast<double>(bits))) {
            ++doubles;
            const std::string text = doubleText(bits);
            ASSERT_EQ(bitsOf(parsed<double>(text)), bits) << text;
        }
    }
    EXPECT_GT(singles, 200000);
    EXPECT_GT(doubles, 200000);
}

TEST(Mbf, SingleVectors) {
    const struct {
        Bytes bytes;  // file order: m0 m1 m2 e
        const char* text;
    } cases[] = {
        {{0x00, 0x00, 0x48, 0x84}, "12.5"},
        {{0x00, 0x00, 0x00, 0x81}, "1"},
        {{0x00, 0x00, 0x80, 0x81}, "-1"},
        {{0x00, 0x00, 0x00, 0x80}, "0.5"},
        {{0x00, 0x00, 0x20, 0x84}, "10"},
        {{0xCD, 0xCC, 0x4C, 0x7D}, "0.1"},
        {{0x00, 0x00, 0x00, 0x00}, "0"},
        {{0xFF, 0xFF, 0xFF, 0x00}, "0"},  // e = 0 is zero whatever the mantissa and the sign
        {{0x00, 0x00, 0x80, 0x00}, "0"},
        {{0xFF, 0xFF, 0x7F, 0xFF}, "1.7014117E+38"},   // the largest exponent and mantissa
        {{0xFF, 0xFF, 0xFF, 0xFF}, "-1.7014117E+38"},
        {{0x00, 0x00, 0x00, 0x01}, "2.938736E-39"},    // 2^-128, the smallest exponent
        {{0x00, 0x00, 0x00, 0x03}, "1.1754944E-38"},   // 2^-126, binary32's smallest normal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeText(fieldOf(singleTypeIndex), c.bytes, {.mbf = true}), c.text) << c.text;
    }
    // The same bytes read as IEEE are another value.
    EXPECT_EQ(wholeText(fieldOf(singleTypeIndex), Bytes{0x00, 0x00, 0x48, 0x84}), "-2.3509887E-36");
}

TEST(Mbf, DoubleVectors) {
    const struct {
        Bytes bytes;  // file order: m0 .. m6 e
        const char* text;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0x00, 0x81}, "1"},
        {{0, 0, 0, 0, 0, 0, 0x80, 0x81}, "-1"},
        {{0, 0, 0, 0, 0, 0, 0x48, 0x84}, "12.5"},
        {{0, 0, 0, 0, 0, 0, 0x00, 0x80}, "0.5"},
        {{0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7D}, "0.1"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "0"},
        {{0, 0, 0, 0, 0, 0, 0x00, 0x01}, "2.938735877055719E-39"},
        {{0x03, 0, 0, 0, 0, 0, 0x00, 0x01}, "2.938735877055719E-39"},
        {{0x05, 0, 0, 0, 0, 0, 0x00, 0x01}, "2.9387358770557194E-39"},
        // The largest: 56 bits of ones round up to 2^127.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, "1.7014118346046923E+38"},
        {{0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, "1.7014118346046921E+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeText(fieldOf(doubleTypeIndex), c.bytes, {.mbf = true}), c.text) << c.text;
    }
}

// 56 significant bits to 53: the three dropped bits round to nearest, a tie to the even one.
TEST(Mbf, DoubleRoundsToEven) {
    const struct {
        unsigned char m0;
        const char* text;
    } cases[] = {
        {0x03, "1"},                   // below half: down
        {0x04, "1"},                   // half, the kept bit even: down
        {0x05, "1.0000000000000002"},  // above half: up
        {0x0C, "1.0000000000000004"},  // half, the kept bit odd: up to even
        {0x0B, "1.0000000000000002"},  // below half: down
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeText(fieldOf(doubleTypeIndex), Bytes{c.m0, 0, 0, 0, 0, 0, 0x00, 0x81}, {.mbf = true}), c.text)
            << int(c.m0);
    }
    // A round-up out of all 56 bits moves to the next power of two.
    EXPECT_EQ(wholeText(fieldOf(doubleTypeIndex), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81}, {.mbf = true}),
              "2");
    EXPECT_EQ(wholeText(fieldOf(doubleTypeIndex), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81}, {.mbf = true}),
              "-2");
}

// Exponents 1 and 2 give 2^-128 and 2^-127, below binary32's normal range: 1 or 2 of the 24
// significant bits are lost to the subnormal, rounded to nearest with ties to even.
TEST(Mbf, SingleBelowTheNormalRangeRoundsToEven) {
    const struct {
        std::uint32_t mbf;   // e m2 m1 m0
        std::uint32_t ieee;  // the binary32 it becomes
    } cases[] = {
        {0x01000000u, 0x00200000u},  // 2^-128, exact
        {0x01000001u, 0x00200000u},  // a quarter: down
        {0x01000002u, 0x00200000u},  // half, even: down
        {0x01000003u, 0x00200001u},  // three quarters: up
        {0x01000006u, 0x00200002u},  // half, odd: up
        {0x02000001u, 0x00400000u},  // 2^-127 and half a unit, even: down
        {0x02000003u, 0x00400002u},  // half, odd: up
        {0x01800000u, 0x80200000u},  // -2^-128
        {0x017FFFFFu, 0x00400000u},  // up to the next power of two
        {0x027FFFFFu, 0x00800000u},  // up to 2^-126, the smallest normal number
        {0x037FFFFFu, 0x00FFFFFFu},  // normal: exact
    };
    for (const auto& c : cases) EXPECT_EQ(bitsOf(mbfSingle(c.mbf)), c.ieee) << std::hex << c.mbf;
}

// Every MBF single against the exact value made in double (whose 53 bits hold any 24-bit
// significand) and rounded to binary32 by the processor: the subnormal exponents with every
// mantissa and sign, then random patterns of all exponents. The text reads back as the value.
TEST(Mbf, SingleMatchesTheExactValueRounded) {
    const auto expected = [](std::uint32_t bits) {
        const std::uint32_t exponent = bits >> 24;
        if (exponent == 0) return 0.0f;
        const double magnitude = std::ldexp(static_cast<double>((bits & 0x7FFFFFu) | 0x800000u), int(exponent) - 152);
        return static_cast<float>(bits & 0x800000u ? -magnitude : magnitude);
    };
    for (std::uint32_t exponent : {1u, 2u}) {
        for (std::uint32_t rest = 0; rest < 0x01000000u; ++rest) {
            const std::uint32_t bits = exponent << 24 | rest;
            ASSERT_EQ(bitsOf(mbfSingle(bits)), bitsOf(expected(bits))) << std::hex << bits;
        }
    }
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = random();
        const float value = mbfSingle(bits);
        ASSERT_EQ(bitsOf(value), bitsOf(expected(bits))) << std::hex << bits;
        ASSERT_EQ(bitsOf(parsed<float>(singleText(bits, true))), bitsOf(value)) << std::hex << bits;
    }
}

// MBF doubles against the exact value in x87's 64-bit long double, rounded to binary64.
TEST(Mbf, DoubleMatchesTheExactValueRounded) {
    if constexpr (std::numeric_limits<long double>::digits < 56) GTEST_SKIP() << "long double cannot hold 56 bits";
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        if (i % 2) bits &= 0xFFFFFFFFFFFFFFF0u | (random() & 0xC);  // ties and exact values
        const std::uint64_t exponent = bits >> 56;
        double expected = 0;
        if (exponent != 0) {
            const auto significand = static_cast<long double>((bits & 0x007FFFFFFFFFFFFFu) | 0x0080000000000000u);
            const auto magnitude = static_cast<double>(std::ldexp(significand, int(exponent) - 184));
            expected = bits & 0x0080000000000000u ? -magnitude : magnitude;
        }
        const double value = mbfDouble(bits);
        ASSERT_EQ(bitsOf(value), bitsOf(expected)) << std::hex << bits;
        ASSERT_EQ(bitsOf(parsed<double>(doubleText(bits, true))), bitsOf(value)) << std::hex << bits;
    }
}

TEST(FieldText, StringBytesAsTheyAre) {
    const struct {
        int size;
        std::string bytes;
        Decoded expected;
    } cases[] = {
        {5, "  A  ", {FieldStatus::whole, "  A  "}},
        {4, std::string("A\0\xFF\r", 4), {FieldStatus::whole, std::string("A\0\xFF\r", 4)}},
        {3, "ABCDEF", {FieldStatus::whole, "ABC"}},  // only the field's own bytes
        {0, "ABC", {FieldStatus::whole, ""}},
        {5, "AB", {FieldStatus::cut, "AB"}},  // cut by the end: the bytes there are
        {5, "", {FieldStatus::cut, ""}},
    };
    for (const auto& c : cases) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        for (bool mbf : {false, true}) {
            const Decoded decoded = decode(fieldOf(stringTypeIndex, c.size), bytes, {.mbf = mbf});
            EXPECT_EQ(decoded.status, c.expected.status) << c.bytes;
            EXPECT_EQ(decoded.text, c.expected.text) << c.bytes;
        }
    }
}

TEST(FieldText, RawHex) {
    const struct {
        RecordField field;
        Bytes bytes;
        Decoded expected;
    } cases[] = {
        {fieldOf(integerTypeIndex), {0x48, 0x41}, {FieldStatus::whole, "48 41"}},
        {fieldOf(hexTypeIndex), {0x0A}, {FieldStatus::whole, "0A"}},
        {fieldOf(binaryTypeIndex), {0xFF}, {FieldStatus::whole, "FF"}},
        {fieldOf(singleTypeIndex), {0x00, 0x00, 0x48, 0x84}, {FieldStatus::whole, "00 00 48 84"}},
        {fieldOf(doubleTypeIndex), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x99}, {FieldStatus::whole, "00 00 00 00 00 00 F0 3F"}},
        {fieldOf(stringTypeIndex, 3), {'A', 'b', 0}, {FieldStatus::whole, "41 62 00"}},
        {fieldOf(stringTypeIndex, 0), {0x41}, {FieldStatus::whole, ""}},
        // A cut field shows the bytes it has.
        {fieldOf(longTypeIndex), {0x01, 0xA2}, {FieldStatus::cut, "01 A2"}},
        {fieldOf(doubleTypeIndex), {}, {FieldStatus::cut, ""}},
        {fieldOf(stringTypeIndex, 4), {0x41}, {FieldStatus::cut, "41"}},
    };
    for (const auto& c : cases) {
        for (bool mbf : {false, true}) {
            const Decoded decoded = decode(c.field, c.bytes, {.mbf = mbf, .rawHex = true});
            EXPECT_EQ(decoded.status, c.expected.status) << c.expected.text;
            EXPECT_EQ(decoded.text, c.expected.text);
        }
    }
}

// A number with fewer bytes than its size says so and appends nothing; with all its bytes, and
// any after them, it is whole.
TEST(FieldText, CutNumbers) {
    for (int type = binaryTypeIndex; type <= doubleTypeIndex; ++type) {
        const RecordField field = fieldOf(type);
        const Bytes bytes(static_cast<std::size_t>(field.size) + 2, 0x41);
        for (bool mbf : {false, true}) {
            for (int have = 0; have < field.size; ++have) {
                const Decoded decoded = decode(field, std::span(bytes).first(static_cast<std::size_t>(have)), {.mbf = mbf});
                EXPECT_EQ(decoded.status, FieldStatus::cut) << keyword(type) << " " << have;
                EXPECT_EQ(decoded.text, "") << keyword(type) << " " << have;
                EXPECT_FALSE(fieldValue(field, std::span(bytes).first(static_cast<std::size_t>(have)), mbf));
            }
            for (std::size_t have : {std::size_t(field.size), bytes.size()}) {
                const Decoded decoded = decode(field, std::span(bytes).first(have), {.mbf = mbf});
                EXPECT_EQ(decoded.status, FieldStatus::whole) << keyword(type) << " " << have;
                EXPECT_FALSE(decoded.text.empty()) << keyword(type);
                EXPECT_TRUE(fieldValue(field, std::span(bytes).first(have), mbf)) << keyword(type);
            }
        }
    }
}

TEST(FieldValue, ExactValues) {
    const struct {
        int typeIndex;
        Bytes bytes;
        bool mbf;
        std::optional<FieldValue> value;
    } cases[] = {
        {binaryTypeIndex, {0x80}, false, std::int64_t{128}},
        {hexTypeIndex, {0xFF}, false, std::int64_t{255}},
        {shortTypeIndex, {0x80}, false, std::int64_t{-128}},
        {ushortTypeIndex, {0xFF}, false, std::int64_t{255}},
        {integerTypeIndex, {0x00, 0x80}, false, std::int64_t{-32768}},
        {uintegerTypeIndex, {0xFF, 0xFF}, true, std::int64_t{65535}},
        {longTypeIndex, {0x00, 0x00, 0x00, 0x80}, false, std::int64_t{-2147483648}},
        {longTypeIndex, {0xFF, 0xFF, 0xFF, 0x7F}, false, std::int64_t{2147483647}},
        {singleTypeIndex, littleEndian(bitsOf(0.1f), 4), false, double{0.1f}},  // not 0.1
        {singleTypeIndex, {0x00, 0x00, 0x48, 0x84}, true, 12.5},
        {singleTypeIndex, {0x00, 0x00, 0x48, 0x41}, false, 12.5},
        {singleTypeIndex, {0x02, 0x00, 0x00, 0x01}, true, double{std::bit_cast<float>(0x00200000u)}},  // as shown
        {doubleTypeIndex, littleEndian(bitsOf(0.1), 8), false, 0.1},
        {doubleTypeIndex, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, true, 0.0},
        {doubleTypeIndex, {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}, false, -std::numeric_limits<double>::infinity()},
        {stringTypeIndex, {0x31, 0x32}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = fieldValue(fieldOf(c.typeIndex, 2), c.bytes, c.mbf);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << keyword(c.typeIndex);
        if (value) {
            EXPECT_EQ(*value, *c.value) << keyword(c.typeIndex);
        }
    }
    const auto nan = fieldValue(fieldOf(singleTypeIndex), Bytes{0x01, 0x00, 0x80, 0x7F}, false);
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
}

// The value of every one- and two-byte pattern is the number its text shows.
TEST(FieldValue, AgreesWithTheText) {
    for (int type = binaryTypeIndex; type <= uintegerTypeIndex; ++type) {
        const RecordField field = fieldOf(type);
        const int base = type == binaryTypeIndex ? 2 : type == hexTypeIndex ? 16 : 10;
        for (std::uint32_t bits = 0; bits < (1u << (8 * field.size)); ++bits) {
            const Bytes bytes = littleEndian(bits, field.size);
            const std::string text = wholeText(field, bytes);
            std::int64_t shown = 0;
            std::from_chars(text.data(), text.data() + text.size(), shown, base);
            ASSERT_EQ(fieldValue(field, bytes, false), FieldValue(shown)) << keyword(type) << " " << text;
        }
    }
}

// The data inspector's row at each position of a short file: every type read from there, "-"
// for a type whose bytes run past the end.
TEST(FieldText, InspectorRowsNearTheEnd) {
    const Bytes file{0x01, 0x00, 0x00, 0x00, 0x80};
    const int types[] = {integerTypeIndex, uintegerTypeIndex, longTypeIndex, shortTypeIndex,
                         ushortTypeIndex,  singleTypeIndex,   doubleTypeIndex};
    const char* rows[] = {
        "1 1 1 1 1 1E-45 -", "0 0 -2147483648 0 0 -0 -", "0 0 - 0 0 - -", "-32768 32768 - 0 0 - -",
        "- - - -128 128 - -", "- - - - - - -",
    };
    std::string row;
    for (std::size_t position = 0; position <= file.size(); ++position) {
        row.clear();
        for (int type : types) {
            if (!row.empty()) row += ' ';
            if (appendFieldText(row, fieldOf(type), std::span(file).subspan(position)) == FieldStatus::cut) row += '-';
        }
        EXPECT_EQ(row, rows[position]) << position;
    }
}

// No text is wider than its type's width, and the widest reach it: every pattern of the one- and
// two-byte types, the extremes and random patterns of the others, IEEE and MBF, and raw hex.
TEST(FieldWidth, NoTextIsWiderThanItsType) {
    std::vector<std::size_t> widest(endTypeIndex, 0);
    const auto measure = [&](int type, std::uint64_t bits, bool mbf) {
        const RecordField field = fieldOf(type);
        const std::string text = wholeText(field, littleEndian(bits, field.size), {.mbf = mbf});
        ASSERT_LE(text.size(), std::size_t(fieldTextWidth(field, {.mbf = mbf}))) << keyword(type) << " " << text;
        widest[type] = std::max(widest[type], text.size());
        ASSERT_EQ(wholeText(field, littleEndian(bits, field.size), {.rawHex = true}).size(),
                  std::size_t(fieldTextWidth(field, {.rawHex = true})));
    };
    for (int type = binaryTypeIndex; type <= uintegerTypeIndex; ++type) {
        for (std::uint32_t bits = 0; bits < (1u << (8 * fieldTypeTable[type - 1].size)); ++bits) measure(type, bits, false);
    }
    const std::uint64_t extremes[] = {
        0x80000000u,          0x7FFFFFFFu,         0xFFFFFFFFu,         bitsOf(-FLT_MIN),
        bitsOf(-FLT_MAX),     0x80000001u,         0x807FFFFFu,         0x83AA242Du,
        bitsOf(-DBL_MIN),     bitsOf(-DBL_MAX),    0x8000000000000001u, 0x800FFFFFFFFFFFFFu,
        0xFFFFFFFFFFFFFFFFu,  0xFF7FFFFFFFFFFFFFu, 0x8080000000000001u, 0x0100000000000000u,
    };
    std::mt19937_64 random(3);
    for (int type : {longTypeIndex, singleTypeIndex, doubleTypeIndex}) {
        for (bool mbf : {false, true}) {
            for (std::uint64_t bits : extremes) measure(type, bits, mbf);
            for (int i = 0; i < 100000; ++i) measure(type, random(), mbf);
        }
    }
    for (int type = binaryTypeIndex; type <= doubleTypeIndex; ++type) {
        EXPECT_EQ(widest[type], std::size_t(fieldTypeTable[type - 1].width)) << keyword(type);
    }
    const RecordField longest = fieldOf(stringTypeIndex, 255);
    const Bytes bytes(255, 0xC4);
    EXPECT_EQ(wholeText(longest, bytes).size(), 255u);
    EXPECT_EQ(wholeText(longest, bytes, {.rawHex = true}).size(), std::size_t(fieldTextWidth(longest, {.rawHex = true})));
    EXPECT_EQ(fieldTextWidth(longest, {.rawHex = true}), 764);
}

}  // namespace
