// The block core against the documented cases, the order of equal pairs, a byte-by-byte model
// on random tables and inputs, every block boundary, and tables built to defeat a naive walk.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "translator_model.h"
#include "wide_tables.h"

namespace {

std::string hex(const ByteString& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// Where two long outputs first differ, with a few bytes of each from there: a short message.
std::string firstDifference(const ByteString& got, const ByteString& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    if (at == got.size() && at == expected.size()) return "equal";
    return "differ at byte " + std::to_string(at) + ": got " + hex(got.substr(at, 8)) + "expected " +
           hex(expected.substr(at, 8));
}

struct Case {
    const char* description;
    std::vector<std::pair<ByteString, ByteString>> pairs;
    ByteString input;
    ByteString expected;
};

TEST(StreamTranslator, DocumentedCases) {
    const Case cases[] = {
        {"empty table copies exactly", {}, bytes({0x00, 0x41, 0xFF, 0x0D, 0x0A}), bytes({0x00, 0x41, 0xFF, 0x0D, 0x0A})},
        {"a pair after a failed start", {{bytes({0x41, 0x42}), bytes({0x58})}}, bytes({0x41, 0x41, 0x42, 0x43}), bytes({0x41, 0x58, 0x43})},
        {"the shorter of prefix-related pairs wins",
         {{bytes({0x41, 0x42, 0x43}), bytes({0x59})}, {bytes({0x41, 0x42}), bytes({0x58})}},
         bytes({0x41, 0x42, 0x43}), bytes({0x58, 0x43})},
        {"an empty to-sequence deletes", {{bytes({0x41}), {}}}, bytes({0x41, 0x42, 0x41}), bytes({0x42})},
        {"replacements are not examined again", {{bytes({0x41, 0x42}), bytes({0x41, 0x42, 0x41, 0x42})}},
         bytes({0x41, 0x42, 0x41, 0x42}), bytes({0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42})},
        {"an occurrence inside bytes read ahead",
         {{bytes({0x41, 0x42, 0x43}), bytes({0x58})}, {bytes({0x42, 0x43}), bytes({0x59})}},
         bytes({0x41, 0x42, 0x44, 0x42, 0x43}), bytes({0x41, 0x42, 0x44, 0x59})},
        {"a candidate cut off by the end is copied", {{bytes({0x41, 0x42}), bytes({0x58})}}, bytes({0x43, 0x41}), bytes({0x43, 0x41})},
        {"a long candidate cut off by the end", {{text("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), text("!")}},
         text("xABCDEFGHIJKLMNOPQRSTUVWXY"), text("xABCDEFGHIJKLMNOPQRSTUVWXY")},
        {"a one-byte input replaced", {{bytes({0x41}), bytes({0x5A, 0x5A})}}, bytes({0x41}), bytes({0x5A, 0x5A})},
        {"a one-byte input copied", {{bytes({0x41}), bytes({0x5A})}}, bytes({0x42}), bytes({0x42})},
        {"a table whose start bytes never occur", {{bytes({0xFE, 0x01}), {}}, {bytes({0xFF}), {}}},
         text("plain text"), text("plain text")},
        {"the worked example",
         {{bytes({0x09}), bytes({0x20})}, {bytes({0x0D, 0x0A}), text("<BR>\r\n")}, {bytes({0x1A}), {}},
          {text("OLD"), text("NEW")}},
         text("OLD\tOL\x1A" "D\r\nOLDOLD\r\r\n\x1A"), text("NEW OLD<BR>\r\nNEWNEW\r<BR>\r\n")},
    };
    for (const Case& c : cases) {
        SubstitutionTable table = makeTable(c.pairs);
        for (Way way : allWays) {
            EXPECT_EQ(hex(translateBytes(table, c.input, StreamTranslator::defaultBlockSize, way)), hex(c.expected))
                << c.description << " (" << wayName(way) << ")";
            EXPECT_EQ(hex(translateBytes(table, c.input, 1, way)), hex(c.expected))
                << c.description << " (" << wayName(way) << ", 1-byte blocks)";
        }
        EXPECT_EQ(hex(modelTranslate(table, c.input)), hex(c.expected)) << c.description << " (model)";
    }
}

TEST(StreamTranslator, EqualFromSequencesFollowTheInsertionOrder) {
    // Read in the order p1..p5 the table becomes p5 p3 p2 p4 p1: p4 stands before p1, so the
    // sequence 42 is replaced by p4's to-sequence.
    SubstitutionTable table = makeTable({{bytes({0x42}), text("p1")},
                                         {bytes({0x41, 0x42}), text("p2")},
                                         {bytes({0x41}), text("p3")},
                                         {bytes({0x42}), text("p4")},
                                         {bytes({0x00}), text("p5")}});
    ASSERT_EQ(table.toSeq[3], text("p4"));
    ASSERT_EQ(table.toSeq[4], text("p1"));
    // 41 42 gives p3 and then 42 alone: the shorter 41 stands first and wins.
    EXPECT_EQ(translateBytes(table, bytes({0x42, 0x41, 0x42, 0x00, 0x43})), text("p4p3p4p5C"));
}

// Random tables over a small alphabet, inputs built from pieces of the from-sequences so that
// matches and near-matches are frequent, long sequences so the walk gives up and the window
// decides, and small blocks so that candidates cross block boundaries.
TEST(StreamTranslator, AgreesWithTheModelOnRandomTables) {
    const std::size_t blockSizes[] = {1, 2, 3, 7, 16, 61, 1000, StreamTranslator::defaultBlockSize};
    for (unsigned seed = 0; seed < 400; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
        const unsigned alphabetSize = 2 + pick(2);
        unsigned char alphabet[3];
        for (unsigned i = 0; i < 3; ++i) alphabet[i] = static_cast<unsigned char>(pick(3) == 0 ? 0x41 + i : rng());
        auto letter = [&] { return alphabet[pick(alphabetSize)]; };

        std::vector<std::pair<ByteString, ByteString>> pairs;
        const unsigned pairCount = pick(12);
        for (unsigned p = 0; p < pairCount; ++p) {
            unsigned length = pick(4) == 0 ? 1 + pick(40) : 1 + pick(5);
            ByteString from;
            for (unsigned k = 0; k < length; ++k) from.push_back(letter());
            // Sometimes a repeat or a prefix of an earlier sequence.
            if (!pairs.empty() && pick(4) == 0) {
                const ByteString& earlier = pairs[pick(static_cast<unsigned>(pairs.size()))].first;
                from = earlier.substr(0, 1 + pick(static_cast<unsigned>(earlier.size())));
            }
            ByteString to;
            for (unsigned k = pick(4); k > 0; --k) to.push_back(static_cast<unsigned char>('a' + pick(26)));
            pairs.emplace_back(from, to);
        }
        SubstitutionTable table = makeTable(pairs);

        ByteString input;
        const std::size_t inputLength = seed % 50 == 0 ? 120000 : pick(3000);
        while (input.size() < inputLength) {
            if (!pairs.empty() && pick(2) == 0) {
                const ByteString& from = pairs[pick(static_cast<unsigned>(pairs.size()))].first;
                input += from.substr(0, pick(3) == 0 ? pick(static_cast<unsigned>(from.size()) + 1) : from.size());
            } else {
                input.push_back(pick(8) == 0 ? static_cast<unsigned char>(rng()) : letter());
            }
        }
        const ByteString expected = modelTranslate(table, input);
        for (Way way : allWays) {
            for (std::size_t blockSize : blockSizes) {
                if (input.size() > 20000 && blockSize < 61) continue;
                ASSERT_EQ(hex(translateBytes(table, input, blockSize, way)), hex(expected))
                    << "seed " << seed << ", block size " << blockSize << ", " << wayName(way);
            }
            // Decided on threads of their own, block by block (each hand-over a wait: not byte by
            // byte), on one thread and on three that finish in any order.
            for (std::size_t blockSize : {std::size_t{61}, std::size_t{1000}}) {
                for (std::size_t deciders : {1, 3})
                    ASSERT_EQ(hex(translateBytes(table, input, blockSize, way, Threads::several, deciders)),
                              hex(expected))
                        << "seed " << seed << ", block size " << blockSize << ", " << wayName(way) << ", "
                        << deciders << " deciding threads";
            }
            // This thread for the first block, then the deciding threads with what it left waiting.
            ASSERT_EQ(hex(translateBytes(table, input, 61, way, Threads::asNeeded, 2)), hex(expected))
                << "seed " << seed << ", " << wayName(way) << ", deciding threads after the first block";
        }
    }
}

// Tables whose from-sequences begin with every byte value leave the automaton no class for
// bytes outside the table: a full code-page table (each byte to another), the same less its
// last byte, one that turns every byte into X, and a mixed one of one- and two-byte sequences
// over all 256 values (512 pairs). The automaton is offered for each of them, and each agrees
// with the model whether the automaton is chosen, forced or not used, in large and small blocks.
TEST(StreamTranslator, TablesOverEveryByteValue) {
    std::vector<std::pair<ByteString, ByteString>> codePage, allButOne, toX, mixed;
    for (unsigned c = 0; c < 256; ++c) {
        codePage.emplace_back(bytes({c}), bytes({(c * 7 + 13) % 256}));
        if (c != 255) allButOne.push_back(codePage.back());
        toX.emplace_back(bytes({c}), text("X"));
        mixed.emplace_back(bytes({c, (c * 31 + 7) % 256}), bytes({c ^ 0xA5}));
        if (c % 4 == 0) mixed.emplace_back(bytes({c}), text("one"));
        if (c % 4 != 0) mixed.emplace_back(bytes({c, (c * 17 + 3) % 256}), ByteString());
    }
    ASSERT_EQ(mixed.size(), std::size_t{512});
    EXPECT_EQ(translateBytes(makeTable(toX), text("ABCDEFGH"), StreamTranslator::defaultBlockSize, Way::automaton),
              text("XXXXXXXX"));

    std::mt19937 rng(11);
    struct Table {
        const char* description;
        const std::vector<std::pair<ByteString, ByteString>>& pairs;
    };
    for (const Table& t : {Table{"code page", codePage}, Table{"code page less FF", allButOne},
                           Table{"every byte to X", toX}, Table{"one- and two-byte", mixed}}) {
        SubstitutionTable table = makeTable(t.pairs);
        ASSERT_TRUE(Matcher(table).hasAutomaton()) << t.description;
        ByteString input;
        for (unsigned c = 0; c < 256; ++c) input.push_back(static_cast<unsigned char>(c));
        while (input.size() < 50000) {
            if (rng() % 2 == 0) {
                input += t.pairs[rng() % t.pairs.size()].first;
            } else {
                input.push_back(static_cast<unsigned char>(rng()));
            }
        }
        const ByteString expected = modelTranslate(table, input);
        if (&t.pairs == &codePage) {
            ByteString mapped;
            for (unsigned char c : input) mapped.push_back(static_cast<unsigned char>((c * 7 + 13) % 256));
            ASSERT_EQ(firstDifference(expected, mapped), "equal");
        }
        for (Way way : allWays) {
            for (std::size_t blockSize : {StreamTranslator::defaultBlockSize, std::size_t{4093}, std::size_t{7}})
                EXPECT_EQ(firstDifference(translateBytes(table, input, blockSize, way), expected), "equal")
                    << t.description << " (" << wayName(way) << ", block size " << blockSize << ")";
        }
    }
}

// Wide tables: up to 512 pairs whose start bytes take 0 to 256 distinct values (around the
// fast scan's limit of eight, and all 256), on inputs dense in those bytes; the automaton is
// offered for every one of them, and each way agrees with the model, in large and small blocks.
TEST(StreamTranslator, AgreesWithTheModelOnWideTables) {
    const WideTableShape shapes[] = {{0, 0, 1},     {1, 1, 3},     {8, 8, 2},     {9, 9, 2},     {40, 16, 4},
                                     {300, 100, 3}, {512, 200, 2}, {255, 255, 1}, {256, 256, 1}, {512, 256, 2},
                                     {512, 256, 4}, {400, 250, 20}};
    const std::size_t blockSizes[] = {StreamTranslator::defaultBlockSize, 1000, 3};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        for (const WideTableShape& shape : shapes) {
            const WideTable wide = makeWideTable(shape, seed);
            const SubstitutionTable table = makeTable(wide.pairs);
            ASSERT_EQ(wide.startBytes.size(), std::size_t{shape.startBytes});
            if (shape.pairs > 0) {
                ASSERT_TRUE(Matcher(table, Matcher::Way::automaton).hasAutomaton()) << shape.pairs;
            }
            XorShift rng(seed);
            ByteString input;
            while (input.size() < (seed == 1 ? 40000u : 3000u)) {
                const auto b = static_cast<unsigned char>(rng.next());
                appendDense(wide, b, static_cast<unsigned char>(rng.next()), input);
            }
            const ByteString expected = modelTranslate(table, input);
            for (Way way : allWays) {
                for (std::size_t blockSize : blockSizes)
                    EXPECT_EQ(firstDifference(translateBytes(table, input, blockSize, way), expected), "equal")
                        << shape.pairs << " pairs, " << shape.startBytes << " start bytes, seed " << seed << " ("
                        << wayName(way) << ", block size " << blockSize << ")";
                EXPECT_EQ(firstDifference(translateBytes(table, input, 1000, way, Threads::several, 3), expected),
                          "equal")
                    << shape.pairs << " pairs, " << shape.startBytes << " start bytes, seed " << seed << " ("
                    << wayName(way) << ", deciding threads)";
            }
        }
    }
}

TEST(StreamTranslator, SplitAtEveryOffset) {
    SubstitutionTable table = makeTable({{bytes({0x09}), bytes({0x20})},
                                         {bytes({0x0D, 0x0A}), text("<BR>\r\n")},
                                         {bytes({0x1A}), {}},
                                         {text("OLD"), text("NEW")},
                                         {text("OLD STUFF AND MORE THAN SIXTEEN"), text("*")},
                                         {text("D S"), text("_")}});
    const ByteString input = text("OLD\tOLD STUFF AND MORE THAN SIXTEEN\r\nOLD STUFF AND MORE THAN SIXTEE\x1A\r\r\nOL");
    const ByteString expected = modelTranslate(table, input);
    for (Way way : {Way::walk, Way::automaton}) {
        Matcher matcher(table, matcherWay(way));
        for (std::size_t split = 0; split <= input.size(); ++split) {
            CollectingSink sink;
            StreamTranslator translator(matcher, sink);
            translator.feed({input.data(), split});
            translator.feed({input.data() + split, input.size() - split});
            translator.finish();
            EXPECT_EQ(hex(sink.bytes), hex(expected)) << "split at " << split << ", automaton " << matcher.hasAutomaton();
        }
        // With deciding threads each block begins with the input's bytes before it and is
        // copied from where the one before ended, and threads taken on after the first block
        // start with what it left waiting: blocks of every size up to past the longest sequence.
        for (std::size_t blockSize = 1; blockSize <= 40; ++blockSize) {
            for (Threads threads : {Threads::several, Threads::asNeeded})
                EXPECT_EQ(hex(translateBytes(table, input, blockSize, way, threads, 2)), hex(expected))
                    << "block size " << blockSize << ", " << wayName(way) << ", "
                    << (threads == Threads::several ? "deciding threads" : "deciding threads after the first block");
        }
    }
}

// The matcher's own copy (translate): sparse spans and windows go straight into the output,
// each piece of 64 bytes copied whole and again behind every occurrence, stretches without a
// start byte in one copy. Occurrences begin at every offset of a piece and straddle its edges,
// stretches of one to four pieces hold no start byte, to-sequences are longer than the fixed
// copies, and each call is given the least room it may be (so that it stops for want of room
// again and again, even inside a window): the output is the model's, and what each call leaves
// to its caller begins where its own output ends.
TEST(StreamTranslator, CopiesAsItDecidesAtEveryOffsetAndWithTheLeastRoom) {
    ByteString xy20z;
    for (int i = 0; i < 20; ++i) xy20z += text("XY");
    xy20z += text("Z");
    struct Table {
        const char* description;
        std::vector<std::pair<ByteString, ByteString>> pairs;
    };
    const Table tables[] = {
        {"four pairs, long to-sequences",
         {{bytes({0x09}), bytes({0x20})}, {bytes({0x0D, 0x0A}), text("<BR>\r\n")}, {bytes({0x1A}), {}},
          {text("OLD"), text("NEW")}, {text("Q"), ByteString(200, 'q')}, {text("KK"), ByteString(17, 'k')}}},
        {"a long sequence decided by windows", {{xy20z, text("!")}, {text("Y"), text("y")}, {text("ab"), text("AB")}}},
    };
    for (const Table& t : tables) {
        const SubstitutionTable table = makeTable(t.pairs);
        ByteString input;
        for (const auto& [from, to] : t.pairs) {
            for (std::size_t offset = 0; offset < 140; ++offset) {
                input += ByteString(offset % 67, '.');
                input += from;
                if (offset % 5 == 0) input += from.substr(0, from.size() - 1);  // a candidate that fails
            }
        }
        for (std::size_t pieces = 1; pieces <= 4; ++pieces) input += ByteString(64 * pieces + pieces, '.') + text("Q");
        for (int k = 0; k < 3000; ++k) input += text("XY");
        input += xy20z + text("XYXab");
        const ByteString expected = modelTranslate(table, input);

        for (Way way : {Way::adaptive, Way::walk}) {
            Matcher matcher(table, matcherWay(way));
            ByteString held = input;
            held.append(Matcher::slack, '\0');
            const Matcher::Block block = matcher.blockOver(held.data(), input.size(), true);
            const Matcher::Replacements replacements = matcher.replacements();
            std::vector<unsigned char> room(Matcher::translateRoom);
            ByteString out;
            std::size_t from = 0;
            std::size_t replaced = 0;  // by the matcher's copy, and in the decisions it left
            for (std::size_t calls = 0;; ++calls) {
                ASSERT_LT(calls, 100000u) << t.description << ": no progress at " << from;
                const Matcher::Translated translated = matcher.translate(block, from, room.data(), room.data() + room.size());
                ASSERT_LE(from, translated.to);
                ASSERT_LE(translated.to, translated.decided.to);
                out.append(room.data(), translated.out);
                replaced += translated.replaced + translated.decided.decisions.size();
                std::size_t at = translated.to;
                for (const Matcher::Decision& d : translated.decided.decisions) {
                    ASSERT_GE(d.position, at) << t.description;
                    out.append(held, at, d.position - at);
                    const auto replacement = replacements[d.pair];
                    out.append(replacement.begin(), replacement.end());
                    at = d.position + d.length;
                }
                ASSERT_LE(at, translated.decided.to);
                out.append(held, at, translated.decided.to - at);
                from = translated.decided.to;
                if (translated.decided.finished) break;
            }
            EXPECT_EQ(from, input.size()) << t.description;
            EXPECT_EQ(firstDifference(out, expected), "equal") << t.description << " (" << wayName(way) << ")";
            // The count the choice of threads goes by: every occurrence that decide finds.
            Matcher deciding(table, matcherWay(way));
            std::size_t decisions = 0;
            for (std::size_t at = 0;;) {
                const Matcher::Decided decided = deciding.decide(block, at);
                decisions += decided.decisions.size();
                at = decided.to;
                if (decided.finished) break;
            }
            EXPECT_EQ(replaced, decisions) << t.description << " (" << wayName(way) << ")";
        }
        for (std::size_t blockSize : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{1000}})
            EXPECT_EQ(firstDifference(translateBytes(table, input, blockSize), expected), "equal")
                << t.description << ", block size " << blockSize;
    }
}

// Whether deciding threads are taken on after the first block, from its measured cost: a cheap
// table stays on one thread (the bytes the matcher copied itself allowed more time), one
// deciding thread only where deciding dwarfs emitting each replacement, and asked-for threads
// always.
TEST(StreamTranslator, DecidersPayOnlyWhereTheFirstBlockSaysSo) {
    using First = StreamTranslator::FirstBlock;
    constexpr double perByte = StreamTranslator::decidersFromNanosecondsPerByte;
    constexpr double perReplacement = StreamTranslator::oneDeciderFromNanosecondsPerReplacement;
    constexpr std::size_t mib = std::size_t{1} << 20;
    const double dear = 4.0 * mib;  // 4 ns a byte: far above what a byte is allowed
    struct Rule {
        const char* description;
        First first;
        std::size_t deciders;
        double decidersFrom;
        bool pays;
    };
    const Rule rules[] = {
        {"a cheap table, one decider", {0.3 * mib, mib, 0, 0}, 1, perByte, false},
        {"a cheap table, three deciders", {0.3 * mib, mib, 0, 0}, 3, perByte, false},
        {"at the bound per byte", {perByte * mib, mib, 0, 0}, 1, perByte, true},
        {"above it, but the matcher copied every byte",
         {(perByte + 0.1) * mib, mib, mib, 0}, 3, perByte, false},
        {"dear, no replacement, one decider", {dear, mib, mib, 0}, 1, perByte, true},
        {"dear, few replacements, one decider", {dear, mib, 0, mib / 16}, 1, perByte, true},
        {"dear, a replacement every other byte, one decider", {dear, mib, mib, mib / 2}, 1, perByte, false},
        {"the same, two deciders", {dear, mib, mib, mib / 2}, 2, perByte, true},
        {"at the bound per replacement", {perReplacement * mib / 2, mib, 0, mib / 2}, 1, perByte, true},
        {"just below it", {perReplacement * mib / 2 - 1, mib, 0, mib / 2}, 1, perByte, false},
        {"asked for, on the cheapest table", {0, mib, mib, mib}, 1, 0.0, true},
        {"never", {dear, mib, 0, 0}, 3, std::numeric_limits<double>::infinity(), false},
        {"never, on a first block the matcher decided nothing of", {dear, 0, 0, 0}, 3,
         std::numeric_limits<double>::infinity(), false},
        {"a first block the matcher decided nothing of", {dear, 0, 0, 0}, 3, perByte, false},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(StreamTranslator::decidersPay(r.first, r.deciders, r.decidersFrom), r.pays) << r.description;
}

// A sink that fails (a full disk) while the next blocks are being decided on other threads:
// the failure comes out of the call that wrote, what came before it is the translation's
// beginning, and the translator goes without waiting for ever or leaving its threads running.
TEST(StreamTranslator, AFailingSinkStopsTheDecidingThreads) {
    class FailingSink : public ByteSink {
    public:
        void put(std::span<const unsigned char> b) override {
            if (++puts_ == 3) throw std::runtime_error("disk full");
            bytes.append(b.begin(), b.end());
        }
        ByteString bytes;

    private:
        int puts_ = 0;
    };
    const SubstitutionTable table = makeTable({{text("ab"), text("X")}, {text("b"), text("YY")}});
    ByteString input;
    while (input.size() < 100000) input += text("abbaab ");
    const ByteString expected = modelTranslate(table, input);
    for (Way way : {Way::walk, Way::automaton}) {
        Matcher matcher(table, matcherWay(way));
        FailingSink sink;
        {
            StreamTranslator translator(matcher, sink, 1000, Threads::several, 3);
            EXPECT_THROW(
                {
                    translator.feed({input.data(), input.size()});
                    translator.finish();
                },
                std::runtime_error);
        }
        EXPECT_FALSE(sink.bytes.empty());
        EXPECT_EQ(expected.compare(0, sink.bytes.size(), sink.bytes), 0) << wayName(way);
    }
}

// A long sequence that almost occurs at every position: a walk from each position would read
// far ahead every time; the window decides them all in one pass. Results must still match.
TEST(StreamTranslator, TablesThatDefeatANaiveWalk) {
    struct Adversary {
        const char* description;
        std::vector<std::pair<ByteString, ByteString>> pairs;
        ByteString unit;
        std::size_t repeats;
        ByteString tail;
    };
    ByteString xy127z;
    for (int i = 0; i < 127; ++i) xy127z += text("XY");
    xy127z += text("Z");
    const Adversary adversaries[] = {
        {"255 x 41 then 42 on 41s",
         {{ByteString(255, 0x41) + bytes({0x42}), bytes({0x58})}, {bytes({0x43}), bytes({0x44})}},
         bytes({0x41}), 40000, bytes({0x42, 0x43})},
        {"(XY)^127 Z and Y on (XY)^n", {{xy127z, text("!")}, {text("Y"), text("y")}}, text("XY"), 20000, text("Z")},
        {"(XY)^127 Z that finally occurs", {{xy127z, text("!")}, {text("Y"), text("y")}}, text("XY"), 300,
         text("XZXY") + xy127z},
    };
    for (const Adversary& a : adversaries) {
        SubstitutionTable table = makeTable(a.pairs);
        ByteString input;
        for (std::size_t i = 0; i < a.repeats; ++i) input += a.unit;
        input += a.tail;
        const ByteString expected = modelTranslate(table, input);
        for (Way way : allWays) {
            EXPECT_EQ(translateBytes(table, input, StreamTranslator::defaultBlockSize, way), expected)
                << a.description << " (" << wayName(way) << ")";
            EXPECT_EQ(translateBytes(table, input, 4093, way), expected)
                << a.description << " (" << wayName(way) << ", small blocks)";
        }
    }
}

// Stretches where windows decide everything (a long sequence that almost occurs at every X)
// long enough for the matcher to go straight to windows for several calls, between stretches of
// text it decides its usual way, and the long sequence occurring inside them now and then: the
// windows' chains and the way in and out of deciding by windows agree with the model.
TEST(StreamTranslator, LongStretchesDecidedByWindowsAndTheWayOut) {
    ByteString xy127z;
    for (int i = 0; i < 127; ++i) xy127z += text("XY");
    xy127z += text("Z");
    const SubstitutionTable table =
        makeTable({{xy127z, text("!")}, {text("Y"), text("y")}, {text("ab"), text("AB")}, {text("XYQ"), text("?")}});
    std::mt19937 rng(5);
    ByteString input;
    while (input.size() < 400000) {
        const std::size_t pairs = rng() % 3 == 0 ? 20000 + rng() % 60000 : rng() % 300;
        for (std::size_t k = 0; k < pairs; ++k) input += text("XY");
        switch (rng() % 4) {
        case 0: input += text("Z"); break;                       // the long sequence occurs
        case 1: input += text("XYQ"); break;
        case 2: for (int k = 0; k < 3000; ++k) input.push_back(static_cast<unsigned char>("abYXZ q"[rng() % 7])); break;
        default: input += text("ab");
        }
    }
    // The rule stated directly (the byte-by-byte model reads ahead a byte at a time and compares
    // from the start each time, too slow for this much of a 255-byte near-match): at each
    // position the first pair in table order whose from-sequence occurs there wins. It agrees
    // with the model on an input short enough for the model.
    auto rule = [&](const ByteString& in) {
        ByteString out;
        for (std::size_t at = 0; at < in.size();) {
            int found = -1;
            for (int i = 0; i < table.pairCount() && found < 0; ++i) {
                const ByteString& from = table.fromSeq[i];
                if (in.compare(at, from.size(), from) == 0) found = i;
            }
            if (found < 0) {
                out.push_back(in[at++]);
            } else {
                out += table.toSeq[found];
                at += table.fromSeq[found].size();
            }
        }
        return out;
    };
    ByteString sample;
    for (int k = 0; k < 300; ++k) sample += text("XY");
    sample += xy127z + text("XYQXYab") + xy127z.substr(0, 200) + text("XY");
    ASSERT_EQ(rule(sample), modelTranslate(table, sample));
    const ByteString expected = rule(input);
    for (std::size_t blockSize : {StreamTranslator::defaultBlockSize, std::size_t{100003}, std::size_t{4093}})
        EXPECT_EQ(firstDifference(translateBytes(table, input, blockSize), expected), "equal") << "block size " << blockSize;
    EXPECT_EQ(firstDifference(translateBytes(table, input, 50000, Way::adaptive, Threads::several, 3), expected), "equal")
        << "deciding threads";
}

}  // namespace

namespace {

// The automaton takes at most ForwardAutomaton::maxStates states (its entries are 16 bits): a table
// with more is decided by walks and windows even when the automaton is asked for, and one just
// under the limit runs the automaton with long words, whose parts start far before their
// positions. Both must agree with the model.
TEST(StreamTranslator, TablesAroundTheAutomatonsSizeLimit) {
    std::mt19937 rng(7);
    auto randomWord = [&](std::size_t length) {
        ByteString word;
        for (std::size_t k = 0; k < length; ++k) word.push_back(static_cast<unsigned char>('a' + rng() % 16));
        return word;
    };
    struct Size {
        std::size_t pairs, length;
        bool automaton;
    };
    const Size sizes[] = {{200, 250, false}, {120, 250, true}};
    for (const Size& size : sizes) {
        std::vector<std::pair<ByteString, ByteString>> pairs;
        for (std::size_t p = 0; p < size.pairs; ++p) pairs.emplace_back(randomWord(size.length), text("#"));
        SubstitutionTable table = makeTable(pairs);
        ASSERT_EQ(Matcher(table, Matcher::Way::automaton).hasAutomaton(), size.automaton) << size.pairs;
        ByteString input;
        while (input.size() < 100000) {
            const ByteString& from = pairs[rng() % pairs.size()].first;
            input += rng() % 3 == 0 ? from : from.substr(0, rng() % from.size());
            input += randomWord(rng() % 20);
        }
        const ByteString expected = modelTranslate(table, input);
        for (Way way : allWays)
            EXPECT_EQ(translateBytes(table, input, StreamTranslator::defaultBlockSize, way), expected)
                << size.pairs << " pairs (" << wayName(way) << ")";
    }
}

}  // namespace

namespace {

struct Found {
    std::size_t position, length;
    int pair;
    bool operator==(const Found&) const = default;
};

// The rule itself: at each position the first pair in table order whose from-sequence occurs
// there completely; the search goes on after it.
std::vector<Found> modelDecisions(const SubstitutionTable& table, const ByteString& input) {
    std::vector<Found> found;
    for (std::size_t at = 0; at < input.size();) {
        int pair = 0;
        const auto occurs = [&](int k) { return input.compare(at, table.fromSeq[k].size(), table.fromSeq[k]) == 0; };
        while (pair < table.pairCount() && !occurs(pair)) ++pair;
        if (pair == table.pairCount()) {
            ++at;
            continue;
        }
        found.push_back({at, table.fromSeq[pair].size(), pair});
        at += table.fromSeq[pair].size();
    }
    return found;
}

std::vector<Found> matcherDecisions(const SubstitutionTable& table, const ByteString& input, Way way) {
    Matcher matcher(table, matcherWay(way));
    const ByteString buffer = input + ByteString(Matcher::slack, 0);
    const Matcher::Block block{buffer.data(), input.size(), input.size(), true};
    std::vector<Found> found;
    for (std::size_t from = 0;;) {
        const Matcher::Decided decided = matcher.decide(block, from);
        for (const Matcher::Decision& d : decided.decisions) found.push_back({d.position, d.length, d.pair});
        from = decided.to;
        if (decided.finished) break;
    }
    return found;
}

// Every way names the pair that replaces an occurrence: of equal from-sequences the first in
// table order, never another with the same bytes, so a count per pair is one line on the
// decisions. Tables with repeated from-sequences, prefixes, long ones (the window) and many
// start bytes (the automaton).
TEST(Matcher, DecisionsNameTheFirstPairInTableOrder) {
    for (unsigned seed = 0; seed < 150; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
        const bool wide = seed % 3 == 0;
        auto letter = [&] { return static_cast<unsigned char>(wide ? rng() : 'a' + pick(3)); };
        std::vector<std::pair<ByteString, ByteString>> pairs;
        const unsigned pairCount = 1 + pick(wide ? 300 : 12);
        for (unsigned p = 0; p < pairCount; ++p) {
            ByteString from;
            if (!pairs.empty() && pick(3) == 0) {
                const ByteString& earlier = pairs[pick(static_cast<unsigned>(pairs.size()))].first;
                from = earlier.substr(0, 1 + pick(static_cast<unsigned>(earlier.size())));
            } else {
                for (unsigned k = pick(5) == 0 ? 1 + pick(30) : 1 + pick(3); k > 0; --k) from.push_back(letter());
            }
            pairs.emplace_back(from, text(std::to_string(p)));
        }
        SubstitutionTable table = makeTable(pairs);
        ByteString input;
        while (input.size() < 20000) {
            if (pick(2) == 0) {
                const ByteString& from = pairs[pick(static_cast<unsigned>(pairs.size()))].first;
                input += from.substr(0, pick(4) == 0 ? pick(static_cast<unsigned>(from.size()) + 1) : from.size());
            } else {
                input.push_back(letter());
            }
        }
        const std::vector<Found> expected = modelDecisions(table, input);
        std::vector<int> expectedCounts(table.pairCount());
        for (const Found& f : expected) ++expectedCounts[f.pair];
        for (Way way : allWays) {
            const std::vector<Found> got = matcherDecisions(table, input, way);
            std::vector<int> counts(table.pairCount());
            for (const Found& f : got) ++counts[f.pair];
            EXPECT_EQ(counts, expectedCounts) << "seed " << seed << " (" << wayName(way) << ")";
            ASSERT_TRUE(got == expected) << "seed " << seed << " (" << wayName(way) << ")";
        }
    }
}

}  // namespace
