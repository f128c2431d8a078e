// The byte map: which tables become one, what each byte's image is, and one-byte tables of every
// shape of to-sequence (one byte each, deleted, widened, longer than an entry) through the
// stream translator against the model, in blocks of every kind of length.
#include <gtest/gtest.h>

#include <random>

#include "translator/byte_map.h"
#include "translator_model.h"

namespace {

TEST(ByteMap, OnlyTablesOfOneByteSequences) {
    struct Case {
        const char* description;
        std::vector<std::pair<ByteString, ByteString>> pairs;
        bool map;
        bool oneToOne;
    };
    const Case cases[] = {
        {"empty table", {}, false, false},
        {"one pair", {{text("a"), text("b")}}, true, true},
        {"a deletion", {{text("a"), text("")}}, true, false},
        {"a widening", {{text("a"), text("bc")}}, true, false},
        {"a two-byte sequence beside", {{text("a"), text("b")}, {text("cd"), text("e")}}, false, false},
    };
    for (const Case& c : cases) {
        const SubstitutionTable table = makeTable(c.pairs);
        const std::optional<ByteMap> map = ByteMap::of(table);
        ASSERT_EQ(map.has_value(), c.map) << c.description;
        EXPECT_EQ(Matcher(table).byteMap() != nullptr, c.map) << c.description;
        // The other ways of the matcher decide such tables themselves.
        EXPECT_EQ(Matcher(table, Matcher::Way::walk).byteMap(), nullptr) << c.description;
        if (map) {
            EXPECT_EQ(map->oneToOne(), c.oneToOne) << c.description;
        }
    }
}

TEST(ByteMap, TheFirstPairOfAByteWinsAndOtherBytesStay) {
    SubstitutionTable table;
    insertPair(table, text("x"), text("first"));
    insertPair(table, text("x"), text("second"));
    insertPair(table, text("y"), text(""));
    const std::optional<ByteMap> map = ByteMap::of(table);
    ASSERT_TRUE(map);
    const std::span<const unsigned char> x = map->image('x');
    EXPECT_EQ(ByteString(x.begin(), x.end()), text("first"));
    EXPECT_TRUE(map->image('y').empty());
    const std::span<const unsigned char> z = map->image('z');
    EXPECT_EQ(ByteString(z.begin(), z.end()), text("z"));
    EXPECT_EQ(map->widest(), 5u);
    EXPECT_EQ(translateBytes(table, text("xyzxy"), 2), text("firstzfirst"));
}

// Random one-byte tables of each shape over random bytes (every value, so that both the 32-byte
// steps and the bytes after them are taken), against the model, in blocks of 1 byte to a whole
// block, with any thread setting (a byte map stays on the caller's thread).
TEST(ByteMap, OneByteTablesAgreeWithTheModel) {
    struct Shape {
        const char* description;
        unsigned pairs;
        std::size_t shortest;
        std::size_t longest;
    };
    const Shape shapes[] = {
        {"code page", 256, 1, 1},           {"a few bytes to one byte", 5, 1, 1},
        {"deletions", 40, 0, 0},            {"deleted or one byte", 100, 0, 1},
        {"widened up to an entry", 60, 0, 16}, {"longer than an entry", 30, 15, 40},
        {"every byte deleted", 256, 0, 0},  {"every byte to 256 bytes", 256, 256, 256},
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const Shape& shape : shapes) {
            std::mt19937 rng(seed);
            std::vector<std::pair<ByteString, ByteString>> pairs;
            for (unsigned k = 0; k < shape.pairs; ++k) {
                const unsigned b = shape.pairs == 256 ? k : rng() % 256;
                ByteString to;
                const std::size_t length = shape.shortest + rng() % (shape.longest - shape.shortest + 1);
                for (std::size_t i = 0; i < length; ++i) to.push_back(static_cast<unsigned char>(rng()));
                pairs.emplace_back(bytes({b}), to);
            }
            const SubstitutionTable table = makeTable(pairs);
            ASSERT_TRUE(Matcher(table).byteMap()) << shape.description;
            ByteString input;
            const std::size_t length = shape.longest > 16 ? 3001 : 70001;
            for (std::size_t i = 0; i < length; ++i) input.push_back(static_cast<unsigned char>(rng()));
            const ByteString expected = modelTranslate(table, input);
            for (std::size_t blockSize : {std::size_t{1}, std::size_t{31}, std::size_t{33}, std::size_t{4096},
                                          StreamTranslator::defaultBlockSize})
                ASSERT_EQ(translateBytes(table, input, blockSize), expected)
                    << shape.description << ", seed " << seed << ", block size " << blockSize;
            ASSERT_EQ(translateBytes(table, input, 1000, Way::adaptive, Threads::several, 3), expected)
                << shape.description << ", seed " << seed << ", deciding threads asked for";
        }
    }
}

}  // namespace
