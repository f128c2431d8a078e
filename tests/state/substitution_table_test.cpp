// Byte order and the single-pass carrying insertion of the substitution table.
#include "state/substitution_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ByteString bytes(std::initializer_list<unsigned char> values) { return ByteString(values); }

TEST(ByteOrder, UnsignedBytesAndPrefixesFirst) {
    EXPECT_TRUE(byteOrderLess(bytes({0x41}), bytes({0x41, 0x42})));
    EXPECT_TRUE(byteOrderLess(bytes({0x41, 0x42}), bytes({0x42})));
    EXPECT_TRUE(byteOrderLess(bytes({0x7F}), bytes({0x80})));
    EXPECT_TRUE(byteOrderLess(bytes({0x00}), bytes({0xFF})));
    EXPECT_FALSE(byteOrderLess(bytes({0x41}), bytes({0x41})));
    EXPECT_FALSE(byteOrderLess(bytes({0x80}), bytes({0x7F})));
}

// Pairs p1 to p5 with from-sequences 42, 41 42, 41, 42, 00, inserted in that order; the
// to-sequence is the pair's digit. The last insertion carries p3, p2 and p1 along in turn, and p1
// comes to rest after p4, its equal.
TEST(InsertPair, CarriesThePairUpInOnePass) {
    const ByteString from[5] = {bytes({0x42}), bytes({0x41, 0x42}), bytes({0x41}), bytes({0x42}), bytes({0x00})};
    const char* expectedAfter[5] = {"1", "21", "321", "3214", "53241"};
    SubstitutionTable table;
    for (int n = 0; n < 5; ++n) {
        insertPair(table, from[n], bytes({static_cast<unsigned char>('1' + n)}));
        std::string order;
        for (int i = 0; i < table.pairCount(); ++i) order += static_cast<char>(table.toSeq[i][0]);
        EXPECT_EQ(order, expectedAfter[n]) << "after p" << n + 1;
    }
    ASSERT_EQ(table.pairCount(), 5);
    EXPECT_EQ(table.fromSeq[0], bytes({0x00}));
    EXPECT_EQ(table.fromSeq[4], bytes({0x42}));
}

}  // namespace
