// The floats' texts against std::to_chars itself (its exponent written E+nn): values with few
// decimals in every magnitude, where a quicker path writes them, and random bit patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "state/field_text.h"

namespace {

template <class Float>
std::string reference(Float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return std::signbit(value) ? "-Inf" : "+Inf";
    char text[64];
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
    for (double value : {0.001, 0.0015, 0.01, 0.1, 1.0, 10.0, 100000.0, 120000.0, 1e14, 999999999999999.9, 1e15, 0.29,
                         -0.0, 0.0, 12.5, 0.99, 3.2}) {
        EXPECT_EQ(shown(value), reference(value)) << value;
        EXPECT_EQ(shown(static_cast<float>(value)), reference(static_cast<float>(value))) << value;
    }
}

TEST(FloatText, RandomBitPatternsAsToChars) {
    std::mt19937_64 random(12);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        ASSERT_EQ(shown(value), reference(value)) << std::hex << bits;
        const float single = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ASSERT_EQ(shown(single), reference(single)) << std::hex << static_cast<std::uint32_t>(bits);
    }
}

}  // namespace
