// The code page table: fixed points of the mapping and the round trip of every byte.
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, KnownGlyphs) {
    EXPECT_EQ(cp437::toUnicode('A'), U'A');
    EXPECT_EQ(cp437::toUnicode(' '), U' ');
    EXPECT_EQ(cp437::toUnicode(127), U'\u2302');
    EXPECT_EQ(cp437::toUnicode(128), U'\u00C7');
    EXPECT_EQ(cp437::toUnicode(0x82), U'\u00E9');
    EXPECT_EQ(cp437::toUnicode(179), U'\u2502');
    EXPECT_EQ(cp437::toUnicode(219), U'\u2588');
    EXPECT_EQ(cp437::toUnicode(254), U'\u25A0');
    EXPECT_EQ(cp437::toUnicode(255), U'\u00A0');
    EXPECT_EQ(cp437::toUnicode(1), U'\u263A');
}

TEST(Cp437, EveryPrintableByteRoundTrips) {
    // Starts at 32 because control pictures do not map back. The counter is an int: an unsigned
    // char would wrap from 255 to 0 and the loop would never end.
    for (int byte = 32; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(c)), c) << byte;
    }
}

TEST(Cp437, ControlPicturesAndForeignCharactersGiveNoByte) {
    EXPECT_EQ(cp437::fromUnicode(U'\u2665'), std::nullopt);  // the heart of byte 3 (Ctrl+C)
    EXPECT_EQ(cp437::fromUnicode(U'\r'), std::nullopt);
    // Byte 127 stands for U+2302, so the code point 0x7F itself belongs to no byte.
    EXPECT_EQ(cp437::fromUnicode(0x7F), std::nullopt);
    EXPECT_EQ(cp437::fromUnicode(U'\u20AC'), std::nullopt);  // euro sign
}

TEST(Cp437, Utf8Encoding) {
    EXPECT_EQ(cp437::toUtf8('x'), "x");
    // U+00E9 needs two bytes: 0xC0 + 3 = 0xC3 holds the high bits, 0x80 + 0x29 = 0xA9 the low six.
    EXPECT_EQ(cp437::toUtf8(0x82), "\xc3\xa9");
    // Byte 196 is U+2500, which takes three.
    EXPECT_EQ(cp437::toUtf8(196), "\xe2\x94\x80");
}

}  // namespace
