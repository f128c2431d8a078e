// The deciding threads on their own: blocks decided each from its own start, then mended where
// the decisions before them really ended, by meeting the thread's decisions a few bytes on or,
// where the two never meet, by deciding the rest again.
#include <gtest/gtest.h>

#include <algorithm>

#include "translator/deciding_threads.h"
#include "translator/output_buffer.h"
#include "translator_model.h"

namespace {

struct Outcome {
    ByteString out;
    std::size_t blocks = 0;
    std::size_t mended = 0;
    std::size_t redecided = 0;
};

// The input through the threads in blocks of blockSize, copied into an output buffer.
Outcome decideThrough(const SubstitutionTable& table, const ByteString& input, std::size_t blockSize,
                      std::size_t threads) {
    Matcher matcher(table);
    CollectingSink sink;
    OutputBuffer out(1000, matcher.replacements(), &sink);
    DecidingThreads deciders(matcher, blockSize, threads);
    Outcome run;
    auto copy = [&] {
        while (deciders.copyTo(out)) ++run.blocks;
    };
    for (std::size_t at = 0; at < input.size(); at += blockSize) {
        const std::size_t n = std::min(blockSize, input.size() - at);
        std::copy_n(input.data() + at, n, deciders.space().data());
        deciders.handOver(n, false);
        copy();
    }
    deciders.handOver(0, true);
    copy();
    out.flush();
    run.out = sink.bytes;
    run.mended = deciders.mended();
    run.redecided = deciders.redecided();
    return run;
}

TEST(DecidingThreads, MendTheStartOfEveryBlockThatNeedsIt) {
    struct Case {
        const char* description;
        std::vector<std::pair<ByteString, ByteString>> pairs;
        ByteString unit;
        std::size_t blockSize;
        bool met;  // the two ways of deciding meet in every block mended
    };
    const Case cases[] = {
        // Each block's thread takes "aa" from the byte before the block; the decisions before
        // ended at the block's start: the two chains keep one byte apart to the end.
        {"aa on a's, even blocks", {{text("aa"), text("X")}}, text("a"), 1000, false},
        // Blocks longer than the first try at mending (it decides a window, then the rest) and
        // than what a thread keeps of its decisions.
        {"aa on a's, long blocks", {{text("aa"), text("X")}}, text("a"), 40000, false},
        // Where "the" was taken before the block, its thread may take "hen" from the byte
        // before: both decide from the space after the word.
        {"the and hen", {{text("the"), text("THE")}, {text("hen"), text("HEN")}}, text("then "), 1001, true},
        {"ab and bcd", {{text("ab"), text("X")}, {text("bcd"), text("Y")}}, text("abcd"), 1001, true},
        // Where "xab" was taken before the block, its thread takes "bcd" from the byte before,
        // and "cde" is what follows: the two meet only after the first byte the thread made
        // output from.
        {"xab, bcd and cde", {{text("xab"), text("1")}, {text("bcd"), text("2")}, {text("cde"), text("3")}},
         text("xabcdef"), 1000, true},
        {"xab, bcd and cde, long blocks",
         {{text("xab"), text("1")}, {text("bcd"), text("2")}, {text("cde"), text("3")}}, text("xabcdef"), 40001, true},
        {"the and hen, long blocks", {{text("the"), text("THE")}, {text("hen"), text("HEN")}}, text("then "), 40001,
         true},
    };
    for (const Case& c : cases) {
        const SubstitutionTable table = makeTable(c.pairs);
        ByteString input;
        while (input.size() < std::min<std::size_t>(50 * c.blockSize, 500000)) input += c.unit;
        const ByteString expected = modelTranslate(table, input);
        for (std::size_t threads : {1, 3}) {
            const Outcome run = decideThrough(table, input, c.blockSize, threads);
            EXPECT_EQ(run.out, expected) << c.description << ", " << threads << " threads";
            EXPECT_GT(run.mended, 0u) << c.description;
            if (c.met) {
                EXPECT_EQ(run.redecided, 0u) << c.description;
            } else {
                EXPECT_EQ(run.redecided, run.mended) << c.description;
            }
        }
    }
}

// Blocks shorter than the longest sequence: each begins with bytes of several blocks before it,
// and the decisions before it may end before the thread's decisions do.
TEST(DecidingThreads, BlocksShorterThanASequence) {
    const SubstitutionTable table =
        makeTable({{text("abcdefgh"), text("1")}, {text("cd"), text("2")}, {text("h"), text("3")}});
    ByteString input;
    for (int i = 0; i < 200; ++i) input += i % 3 == 0 ? text("abcdefgh") : text("xcdhab");
    const ByteString expected = modelTranslate(table, input);
    for (std::size_t blockSize = 1; blockSize <= 10; ++blockSize)
        EXPECT_EQ(decideThrough(table, input, blockSize, 2).out, expected) << "block size " << blockSize;
}

// A table that makes much more of each byte than the byte: a thread makes its block's output
// only up to about the block's length, and the rest is made from its decisions when the block
// is copied.
TEST(DecidingThreads, AnOutputMuchLongerThanItsBlock) {
    const SubstitutionTable table = makeTable({{text("a"), ByteString(200, 'b')}, {text("ca"), text("Y")}});
    ByteString input;
    while (input.size() < 20000) input += text("aaacaaaaaaa");
    const ByteString expected = modelTranslate(table, input);
    ASSERT_GT(expected.size(), 100 * input.size());
    for (std::size_t blockSize : {1, 7, 1000})
        EXPECT_EQ(decideThrough(table, input, blockSize, 2).out, expected) << "block size " << blockSize;
}

}  // namespace
