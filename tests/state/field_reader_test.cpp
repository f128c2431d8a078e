// The bounds-checked little-endian reader: values in byte order, and nothing, never a byte
// from outside, when a read would run past the span's end.
#include "state/field_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

TEST(FieldReader, LowestByteFirst) {
    const std::array<unsigned char, 9> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x89};
    const FieldReader reader(bytes);
    EXPECT_EQ(reader.readU8(8), 0x89u);
    EXPECT_EQ(reader.readU16(0), 0x0201u);
    EXPECT_EQ(reader.readU16(7), 0x8908u);
    EXPECT_EQ(reader.readU32(1), 0x05040302u);
    EXPECT_EQ(reader.readU32(5), 0x89080706u);
    EXPECT_EQ(reader.readU64(0), 0x0807060504030201u);
    EXPECT_EQ(reader.readU64(1), 0x8908070605040302u);
    EXPECT_EQ(reader.readUnsigned(3, 2), 0x0504u);
}

TEST(FieldReader, OnlyWidthsOfOneTwoFourOrEightBytes) {
    const std::array<unsigned char, 16> bytes{};
    const FieldReader reader(bytes);
    for (int width : {0, 3, 5, 6, 7, 9, 16, -1, -8}) EXPECT_FALSE(reader.readUnsigned(0, width)) << width;
}

// Spans of every length up to 9 over the middle of a guarded array, read at every offset up to
// past the end: a value exactly when the bytes are all inside, and then the inside bytes' value
// (a read of a guard byte would show in it). Offsets near the top of size_t must not wrap round.
TEST(FieldReader, NothingPastTheEnd) {
    std::array<unsigned char, 32> storage;
    storage.fill(0xEE);
    for (int i = 0; i < 9; ++i) storage[8 + i] = static_cast<unsigned char>(0x10 + i);
    for (std::size_t length = 0; length <= 9; ++length) {
        const std::span<const unsigned char> span(storage.data() + 8, length);
        const FieldReader reader(span);
        for (std::size_t offset = 0; offset <= length + 9; ++offset) {
            for (int width : {1, 2, 4, 8}) {
                const auto value = reader.readUnsigned(offset, width);
                const bool inside = offset + static_cast<std::size_t>(width) <= length;
                ASSERT_EQ(value.has_value(), inside) << length << " " << offset << " " << width;
                ASSERT_EQ(reader.holds(offset, static_cast<std::size_t>(width)), inside);
                if (!inside) continue;
                std::uint64_t expected = 0;
                for (int i = width - 1; i >= 0; --i) expected = expected << 8 | (0x10 + offset + static_cast<std::size_t>(i));
                EXPECT_EQ(*value, expected) << length << " " << offset << " " << width;
            }
        }
        for (std::size_t offset : {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max() - 3}) {
            EXPECT_FALSE(reader.readU32(offset));
            EXPECT_FALSE(reader.holds(offset, 4));
        }
    }
}

// Heap blocks of exactly the span's length, so that a sanitized build stops at any read beyond.
TEST(FieldReader, ExactBlocksReadToTheirLastByte) {
    for (std::size_t length = 1; length <= 8; ++length) {
        const std::vector<unsigned char> bytes(length, 0xAB);
        const FieldReader reader(bytes);
        EXPECT_EQ(reader.readU8(length - 1), 0xABu);
        EXPECT_FALSE(reader.readU8(length));
        EXPECT_EQ(reader.readU64(0).has_value(), length == 8);
        if (length >= 2) {
            EXPECT_EQ(reader.readU16(length - 2), 0xABABu);
        }
        EXPECT_FALSE(reader.readU16(length - 1));
    }
    EXPECT_FALSE(FieldReader(std::span<const unsigned char>()).readU8(0));
}

}  // namespace
