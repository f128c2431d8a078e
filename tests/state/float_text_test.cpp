// The floats' texts against std::to_chars itself (its exponent written E+nn): values with few
// decimals in every magnitude, every binary exponent of the range that a quicker exact path
// writes (random significands, the lowest and highest of each binade, the neighbours of powers
// of ten), values drawn as the benchmark draws them, and random bit patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "state/field_text.h"

namespace {

// Compares appendFloatText, for double and float, with a text made by std::to_chars. The helpers
// shown and reference turn one value into the two strings, and the tests feed them decimal
// fractions, bit patterns built per exponent, neighbours of powers of ten, uniform amounts and raw
// random bits. The generators have fixed seeds, so a failing value comes up again on the next run.
template <class Float>
std::string reference(Float value) {
    // NaN and infinity return early, so an e found further down can only belong to an exponent.
    // The sign of a NaN is dropped.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return std::signbit(value) ? "-Inf" : "+Inf";
    char text[64];
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // value. It writes no terminating zero, so the end pointer is needed.
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    std::replace(text, end, 'e', 'E');
    return std::string(text, end);
}

template <class Float>
std::string shown(Float value) {
    std::string out;
    appendFloatText(out, value);
    return out;
}

TEST(FloatText, FewDecimalsInEveryMagnitudeAsToChars) {
    std::mt19937_64 random(11);
    for (int decimals = 0; decimals <= 6; ++decimals) {
        for (int digits = 1; digits <= 17; ++digits) {
            // With 3 digits the range is 1 to 999; at 17 digits the bound still fits in 64 bits.
            std::uniform_int_distribution<std::int64_t> mantissa(1, static_cast<std::int64_t>(std::pow(10.0, digits)) - 1);
            for (int i = 0; i < 3000; ++i) {
                const std::int64_t m = mantissa(random) * (i % 2 ? 1 : -1);
                const double value = static_cast<double>(m) / std::pow(10.0, decimals);
                ASSERT_EQ(shown(value), reference(value)) << m << " / 10^" << decimals;
                const auto single = static_cast<float>(value);
                ASSERT_EQ(shown(single), reference(single)) << m << " / 10^" << decimals << " as a float";
            }
        }
    }
    // The random mantissas above start at 1, so zero of either sign comes only from this list.
    for (double value : {0.001, 0.0015, 0.01, 0.1, 1.0, 10.0, 100000.0, 120000.0, 1e14, 999999999999999.9, 1e15, 0.29,
                         -0.0, 0.0, 12.5, 0.99, 3.2}) {
        EXPECT_EQ(shown(value), reference(value)) << value;
        EXPECT_EQ(shown(static_cast<float>(value)), reference(static_cast<float>(value))) << value;
    }
}

// A failed ASSERT_EQ returns from this helper only; the calling test goes on with its next call.
template <class Float, class Bits>
void checkEveryBinade(int lowest, int highest, std::mt19937_64& random) {
    constexpr int fractionBits = std::numeric_limits<Float>::digits - 1;
    constexpr Bits fractionMask = (Bits{1} << fractionBits) - 1;
    for (int binary = lowest; binary <= highest; ++binary) {
        // max_exponent - 1 is the exponent bias, 1023 for double and 127 for float. A binary of 0
        // thus gives magnitudes from 1 up to, but not including, 2.
        const auto exponentBits = static_cast<Bits>(binary + std::numeric_limits<Float>::max_exponent - 1) << fractionBits;
        for (int i = 0; i < 20000; ++i) {
            Bits fraction = static_cast<Bits>(random()) & fractionMask;
            if (i < 4) fraction = std::array<Bits, 4>{0, 1, fractionMask - 1, fractionMask}[static_cast<std::size_t>(i)];
            // Short significands too: few bits set make values with few decimal digits.
            if (i % 3 == 1) fraction &= ~((Bits{1} << (random() % fractionBits)) - 1);
            const Bits sign = i % 2 ? Bits{1} << (sizeof(Bits) * 8 - 1) : 0;
            const auto value = std::bit_cast<Float>(static_cast<Bits>(sign | exponentBits | fraction));
            ASSERT_EQ(shown(value), reference(value)) << std::hexfloat << value;
        }
    }
}

TEST(FloatText, EveryBinadeOfTheExactPathAsToChars) {
    std::mt19937_64 random(13);
    checkEveryBinade<double, std::uint64_t>(-14, 55, random);
    checkEveryBinade<float, std::uint32_t>(-44, 26, random);
    for (int power = -6; power <= 17; ++power) {
        const double ten = std::pow(10.0, power);
        double below = ten, above = ten;
        for (int step = 0; step < 50; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            for (double value : {below, above}) {
                ASSERT_EQ(shown(value), reference(value)) << std::hexfloat << value;
                // Fifty steps of a double are far smaller than one step of a float, so the cast
                // mostly lands on the float nearest the power itself.
                const auto single = static_cast<float>(value);
                ASSERT_EQ(shown(single), reference(single)) << std::hexfloat << single;
            }
        }
    }
    std::uniform_real_distribution<double> amount(0.01, 10000.0);
    for (int i = 0; i < 200000; ++i) {
        const double value = amount(random);
        ASSERT_EQ(shown(value), reference(value)) << std::hexfloat << value;
    }
}

TEST(FloatText, RandomBitPatternsAsToChars) {
    std::mt19937_64 random(12);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        ASSERT_EQ(shown(value), reference(value)) << std::hex << bits;
        // The float reuses the low 32 bits as they are instead of rounding the double, so it meets
        // NaNs, infinities and subnormals of its own.
        const float single = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ASSERT_EQ(shown(single), reference(single)) << std::hex << static_cast<std::uint32_t>(bits);
    }
}

}  // namespace
