// The seam rule on its own: two chains of decisions over the same bytes and where they meet, and
// a block's decisions mended from where those before it really ended, checked against the
// decisions of the whole input decided in one go.
#include <gtest/gtest.h>

#include <algorithm>

#include "translator/seam.h"
#include "translator_model.h"

namespace {

using Decision = Matcher::Decision;

Decision at(std::uint32_t position, std::uint16_t length) { return {position, length, 0}; }

TEST(Seam, WhereTwoChainsMeet) {
    struct Case {
        const char* description;
        std::vector<Decision> one;
        std::size_t oneTo;
        std::vector<Decision> other;
        std::size_t from;
        std::size_t otherTo;
        std::optional<std::size_t> meets;
    };
    const Case cases[] = {
        {"both decide from `from`", {at(5, 2)}, 20, {at(5, 2)}, 3, 20, 3},
        {"one covers `from`, the other decides from its end", {at(2, 3)}, 20, {}, 3, 20, 5},
        // Each covers the other's end: they leapfrog until neither covers the position.
        {"leapfrogging occurrences", {at(2, 3), at(6, 3)}, 20, {at(4, 3), at(7, 4)}, 3, 20, 11},
        // One byte apart all the way ("aa" over a's from both ends of a byte): never.
        {"a chain one byte behind", {at(0, 2), at(2, 2), at(4, 2), at(6, 2)}, 8, {at(1, 2), at(3, 2), at(5, 2)}, 1, 7,
         std::nullopt},
        {"the meeting beyond what one chain covers", {at(2, 6)}, 20, {}, 3, 7, std::nullopt},
        {"the meeting exactly where both stop", {at(2, 5)}, 7, {}, 3, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seam::meeting(c.one, c.oneTo, c.other, c.from, c.otherTo), c.meets) << c.description;
}

// The block is bytes [0, end) of the input from `start` on, its thread's chain decided from
// there; the decisions before it ended at `from` (taken from the whole input's decisions).
// Mended, the block's decisions from `from` must be exactly the whole input's.
struct Split {
    std::vector<Decision> whole;  // of the whole input, positions in the input
    std::vector<Decision> block;  // mended and the thread's after them, positions in the input
    seam::Mended mended;
    std::vector<Decision> expected;  // the whole input's decisions from where those before ended
};

Split splitAt(const SubstitutionTable& table, const ByteString& input, std::size_t start, std::size_t window) {
    Matcher matcher(table);
    DecisionList whole;
    ByteString padded = input;
    padded.resize(input.size() + Matcher::slack);
    const std::size_t end = seam::decideInto(matcher, matcher.blockOver(padded.data(), input.size(), true), 0, whole);
    EXPECT_EQ(end, input.size());
    Split split;
    split.whole.assign(whole.decisions().begin(), whole.decisions().end());
    // Where the decisions before `start` really end: past the last one that begins before it.
    std::size_t from = start;
    for (const Decision& d : split.whole)
        if (d.position < start) from = std::max(from, seam::endOf(d));
    const std::span<const Decision> rest = seam::fromPosition(split.whole, from);
    split.expected.assign(rest.begin(), rest.end());
    const unsigned char* bytes = padded.data() + start;
    const Matcher::Block block = matcher.blockOver(bytes, input.size() - start, true);
    DecisionList thread;
    const std::size_t threadTo = seam::decideInto(matcher, block, 0, thread);
    DecisionList mended;
    split.mended = seam::mend(matcher, block, from - start, thread.decisions(), threadTo, window, mended);
    auto shifted = [&](Decision d) {
        d.position += static_cast<std::uint32_t>(start);
        return d;
    };
    for (const Decision& d : mended.decisions()) split.block.push_back(shifted(d));
    if (split.mended.meets) {
        for (const Decision& d : seam::fromPosition(thread.decisions(), split.mended.to)) split.block.push_back(shifted(d));
    } else {
        EXPECT_EQ(split.mended.to, input.size() - start);
    }
    return split;
}

bool same(const std::vector<Decision>& a, const std::vector<Decision>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Decision& x, const Decision& y) {
        return x.position == y.position && x.length == y.length && x.pair == y.pair;
    });
}

TEST(Seam, AMendedBlockDecidesAsTheWholeInput) {
    struct Case {
        const char* description;
        std::vector<std::pair<ByteString, ByteString>> pairs;
        ByteString unit;
        bool meets;  // every split that needs mending meets (checked with the window that tells)
    };
    const Case cases[] = {
        // The chain that never meets: "aa" over a's from an odd start stays one byte behind.
        {"aa over a's", {{text("aa"), text("X")}}, text("a"), false},
        {"the and hen", {{text("the"), text("THE")}, {text("hen"), text("HEN")}}, text("then "), true},
        {"xab, bcd and cde", {{text("xab"), text("1")}, {text("bcd"), text("2")}, {text("cde"), text("3")}},
         text("xabcdef"), true},
        // Expansion: to-sequences far longer than their from-sequences change no position.
        {"long to-sequences", {{text("ab"), ByteString(200, 'x')}, {text("bc"), ByteString(256, 'y')}}, text("abc"),
         true},
    };
    for (const Case& c : cases) {
        const SubstitutionTable table = makeTable(c.pairs);
        ByteString input;
        while (input.size() < 300) input += c.unit;
        for (std::size_t start = 1; start < 40; ++start) {
            for (std::size_t window : {std::size_t{4}, std::size_t{4096}}) {
                const Split split = splitAt(table, input, start, window);
                EXPECT_TRUE(same(split.block, split.expected)) << c.description << ", start " << start << ", window " << window;
                // A window that reaches the input's end meets there in any case (both decide from
                // the end); a short one shows whether the chains meet before.
                if (split.mended.needed && (window == 4) != c.meets) {
                    EXPECT_EQ(split.mended.meets, c.meets) << c.description << ", start " << start;
                }
            }
        }
    }
}

// A block shorter than the longest sequence: the decisions before it may end beyond the block's
// own first bytes, even beyond the thread's whole chain.
TEST(Seam, ABlockShorterThanASequence) {
    const SubstitutionTable table =
        makeTable({{text("abcdefgh"), text("1")}, {text("cd"), text("2")}, {text("h"), text("3")}});
    ByteString input;
    for (int i = 0; i < 20; ++i) input += i % 3 == 0 ? text("abcdefgh") : text("xcdhab");
    for (std::size_t start = 1; start + 3 < input.size(); ++start) {
        // The last few bytes only: a block of three bytes after the ones before it.
        const ByteString shortInput = input.substr(0, start + 3);
        const Split split = splitAt(table, shortInput, start, 2);
        EXPECT_TRUE(same(split.block, split.expected)) << "start " << start;
    }
}

}  // namespace
