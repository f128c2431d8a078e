// Finding a pattern: the scans in memory against a plain search for every length and place, and
// the block search of a file: matches at its start and end, across every block boundary of a
// small block, overlapping matches, backward searches, no match, a read that fails, and a
// sparse file whose holes are left unread.
#include "viewer/block_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/plain_search.h"

namespace {

using Kernel = PatternScanner::Kernel;

// Lists the kernels the tests loop over, leaving out one that this machine can't run, so a test
// doesn't fail there for want of AVX2. A new kernel has to be added to this list to be covered.
std::vector<Kernel> kernels() {
    std::vector<Kernel> all;
    for (Kernel k : {Kernel::portable, Kernel::avx2}) {
        if (PatternScanner::available(k)) all.push_back(k);
    }
    return all;
}

// Used in the trace messages. Anything but avx2 comes out as "portable", so a third kernel would
// need its own name here.
const char* nameOf(Kernel k) { return k == Kernel::avx2 ? "avx2" : "portable"; }

ByteString bytesOf(std::string_view text) { return ByteString(text.begin(), text.end()); }

// Bytes from a small alphabet, so that the rare bytes stand in many places where the whole
// pattern does not, and every loop of the vector scan meets candidates.
ByteString noise(std::size_t n, std::mt19937& random, int alphabet) {
    ByteString bytes(n, 0);
    for (auto& b : bytes) b = static_cast<unsigned char>('a' + random() % alphabet);
    return bytes;
}

// The expected places come from a plain search of the same bytes, not from where the pattern was
// planted: with two letters, a short pattern also turns up by chance before or after that place.
TEST(PatternScanner, AgreesWithAPlainSearch) {
    std::mt19937 random(14);
    for (Kernel kernel : kernels()) {
        // The lengths and sizes lie on and around 32 and 64 bytes, where a vector scan passes from
        // whole vectors to a remainder. Pairs with the pattern longer than the hay, and an empty
        // hay, are included; both searches must then agree that there is nothing.
        for (std::size_t length : {1, 2, 3, 4, 7, 16, 31, 32, 33, 63, 64, 65, 100, 255}) {
            for (std::size_t size : {0, 1, 5, 31, 32, 33, 63, 64, 65, 95, 96, 127, 128, 129, 300, 1000}) {
                for (int round = 0; round < 6; ++round) {
                    // Rounds 0 to 2 draw from two letters, which gives many near matches, and
                    // rounds 3 to 5 from four.
                    const int alphabet = round < 3 ? 2 : 4;
                    ByteString hay = noise(size, random, alphabet);
                    const ByteString pattern = noise(length, random, alphabet);
                    // Plant the pattern now and then, at the very start, the very end or anywhere.
                    if (round % 3 != 2 && size >= length) {
                        // Round 0 plants at the start, round 1 at the end, rounds 3 and 4
                        // anywhere; rounds 2 and 5 plant nothing. There are size - length + 1
                        // places, and the test for size >= length above keeps that unsigned
                        // subtraction from wrapping.
                        const std::size_t at = round == 0 ? 0 : round == 1 ? size - length : random() % (size - length + 1);
                        std::copy(pattern.begin(), pattern.end(), hay.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                    const PatternScanner scanner(pattern, kernel);
                    SCOPED_TRACE(std::string(nameOf(kernel)) + " pattern of " + std::to_string(length) + " in " +
                                 std::to_string(size) + " bytes, round " + std::to_string(round));
                    EXPECT_EQ(scanner.findFirst(hay), plainFirst(hay, pattern));
                    EXPECT_EQ(scanner.findLast(hay), plainLast(hay, pattern));
                }
            }
        }
    }
}

// The bytes after the span hold the rest of a match that the span cuts off: it is not found.
TEST(PatternScanner, AMatchCutOffByTheEndIsNotFound) {
    std::mt19937 random(25);
    for (Kernel kernel : kernels()) {
        for (std::size_t length : {2, 3, 16, 33}) {
            for (std::size_t size = 0; size < 200; ++size) {
                const ByteString pattern = noise(length, random, 3);
                // The filler '.' is not among the letters of the pattern, so the whole pattern
                // stands only at index `size`.
                const ByteString buffer = ByteString(size, '.') + pattern;
                // The span ends one byte short of the match. The missing byte is still there in
                // the buffer, so a scan that compares past the span's end would report `size` and
                // fail here.
                const std::span<const unsigned char> cut(buffer.data(), size + length - 1);
                const PatternScanner scanner(pattern, kernel);
                SCOPED_TRACE(std::string(nameOf(kernel)) + " " + std::to_string(length) + " " + std::to_string(size));
                EXPECT_EQ(scanner.findFirst(cut), PatternScanner::npos);
                EXPECT_EQ(scanner.findLast(cut), PatternScanner::npos);
            }
        }
    }
}

TEST(PatternScanner, HighBytesAndRepeatedBytes) {
    for (Kernel kernel : kernels()) {
        SCOPED_TRACE(nameOf(kernel));
        // Both values have the top bit set and would be negative as signed chars. The lone 0x80 at
        // 150 puts the three-byte pattern at 149, and the last run of five 0xFF starts at 200 - 5
        // = 195.
        ByteString hay(200, 0xFF);
        hay[150] = 0x80;
        const PatternScanner high(ByteString{0xFF, 0x80, 0xFF}, kernel);
        EXPECT_EQ(high.findFirst(hay), 149u);
        EXPECT_EQ(high.findLast(hay), 149u);
        const PatternScanner same(ByteString(5, 0xFF), kernel);
        EXPECT_EQ(same.findFirst(hay), 0u);
        EXPECT_EQ(same.findLast(hay), 195u);
    }
}

struct SearchRun {
    // Counted from 1, and empty when the search ended without a match.
    std::optional<std::int64_t> match;
    std::vector<std::int64_t> reads;  // the position of each block read
};

// Searches `file` (position 1 is file[0]) to the end of the search.
SearchRun searchIn(const std::string& file, std::string_view pattern, SearchDirection direction, std::int64_t from,
             std::size_t blockSize, Kernel kernel = PatternScanner::bestKernel()) {
    const PatternScanner scanner(bytesOf(pattern), kernel);
    BlockSearch search(scanner, direction, from, static_cast<std::int64_t>(file.size()), blockSize);
    SearchRun run;
    while (search.status() == BlockSearch::Status::searching) {
        // Each step asks this reader to fill the span with the file's bytes from `position` on;
        // position 1 is index 0, hence the - 1 below.
        search.step([&](std::int64_t position, std::span<unsigned char> bytes) {
            run.reads.push_back(position);
            // A block may exceed blockSize only when the pattern is longer than that, since it has
            // to hold at least one whole pattern.
            EXPECT_LE(bytes.size(), std::max(blockSize, pattern.size()));
            // A failed ASSERT returns from the lambda only, which is enough to skip the copy that
            // would read beyond the string.
            ASSERT_LE(position - 1 + static_cast<std::int64_t>(bytes.size()), static_cast<std::int64_t>(file.size()));
            std::memcpy(bytes.data(), file.data() + position - 1, bytes.size());
        });
    }
    // match() is asked for only after a find; otherwise the optional stays empty, which the tests
    // for no match rely on.
    if (search.status() == BlockSearch::Status::found) run.match = search.match();
    return run;
}

constexpr auto forward = SearchDirection::forward;
constexpr auto backward = SearchDirection::backward;

TEST(BlockSearch, MatchesAtTheStartAndTheEnd) {
    // 104 bytes, with matches at 1 and 103. The given position is the first start tried, in either
    // direction, and itself counts: forward from 2 passes over the match at 1, while backward from
    // 1 still finds it.
    const std::string file = "PK" + std::string(100, '.') + "PK";
    EXPECT_EQ(searchIn(file, "PK", forward, 1, 16).match, 1);
    EXPECT_EQ(searchIn(file, "PK", forward, 2, 16).match, 103);
    EXPECT_EQ(searchIn(file, "PK", backward, 104, 16).match, 103);
    EXPECT_EQ(searchIn(file, "PK", backward, 102, 16).match, 1);
    EXPECT_EQ(searchIn(file, "PK", backward, 1, 16).match, 1);
    EXPECT_FALSE(searchIn(file, "PK", forward, 104, 16).match);  // it would run past the end
    EXPECT_FALSE(searchIn(file, "PK", forward, 105, 16).match);
    EXPECT_FALSE(searchIn(file, "PK", backward, 0, 16).match);
}

// A pattern placed at every position of a file read in blocks of 16: each block boundary falls
// before, inside and after it.
TEST(BlockSearch, AcrossEveryBlockBoundary) {
    for (Kernel kernel : kernels()) {
        // The longest pattern is as long as the block, so each block then has room for a single
        // start.
        for (std::string_view pattern : {"a", "ab", "abcde", "abcdefghijklmnop"}) {
            for (std::size_t at = 0; at + pattern.size() <= 70; ++at) {
                std::string file(70, '.');
                file.replace(at, pattern.size(), pattern);
                const auto expected = static_cast<std::int64_t>(at + 1);
                SCOPED_TRACE(std::string(nameOf(kernel)) + " " + std::string(pattern) + " at " + std::to_string(expected));
                EXPECT_EQ(searchIn(file, pattern, forward, 1, 16, kernel).match, expected);
                EXPECT_EQ(searchIn(file, pattern, backward, 70, 16, kernel).match, expected);
                // Starting one past the match, or one before it, must find nothing. At the edges
                // this also passes positions outside the file: 71 for "a" at the end, and 0 for a
                // match at position 1.
                EXPECT_FALSE(searchIn(file, pattern, forward, expected + 1, 16, kernel).match);
                EXPECT_FALSE(searchIn(file, pattern, backward, expected - 1, 16, kernel).match);
            }
        }
    }
}

TEST(BlockSearch, OverlappingMatchesStepByOneByte) {
    // Matches start at 2 and 3 and share two bytes. A search resumed one byte beyond a match finds
    // the next; one resumed beyond its whole length would miss it.
    const std::string file = "xAAAAy";
    EXPECT_EQ(searchIn(file, "AAA", forward, 1, 4).match, 2);
    EXPECT_EQ(searchIn(file, "AAA", forward, 3, 4).match, 3);
    EXPECT_FALSE(searchIn(file, "AAA", forward, 4, 4).match);
    EXPECT_EQ(searchIn(file, "AAA", backward, 6, 4).match, 3);
    EXPECT_EQ(searchIn(file, "AAA", backward, 2, 4).match, 2);
    EXPECT_FALSE(searchIn(file, "AAA", backward, 1, 4).match);
}

TEST(BlockSearch, BackwardFromTheEndReadsFromTheEnd) {
    std::string file(1000, '.');
    file.replace(100, 3, "abc");
    file.replace(900, 3, "abc");
    const SearchRun run = searchIn(file, "abc", backward, 1000, 64);
    EXPECT_EQ(run.match, 901);
    EXPECT_EQ(run.reads.size(), 2u);  // the last block, then the one before it
    // The last possible start is 998. A block of 64 bytes covers 62 starts of a three-byte
    // pattern, 937 to 998, so the first read is at 937. The next one covers 875 to 936 and holds
    // the match at 901; the match at 101 is never reached.
    EXPECT_EQ(run.reads.front(), 1000 - 3 + 1 - 61);
}

TEST(BlockSearch, NoMatchReadsEveryByteOnceAndNoMore) {
    const std::string file(1000, 'x');
    const SearchRun run = searchIn(file, "xy", forward, 1, 100);
    EXPECT_FALSE(run.match);
    // Blocks of 100 bytes overlap by one: 99 new starts each.
    ASSERT_EQ(run.reads.size(), 11u);
    // The reads fall at 1, 100, 199 and so on to 991, where only ten bytes remain.
    for (std::size_t i = 0; i < run.reads.size(); ++i) EXPECT_EQ(run.reads[i], 1 + 99 * static_cast<std::int64_t>(i));
    // In a file that is empty or shorter than the pattern, no start fits.
    EXPECT_FALSE(searchIn("", "x", forward, 1, 100).match);
    EXPECT_FALSE(searchIn("x", "xy", backward, 1, 100).match);
}

// A read that throws must leave the search where it was: still searching, with the same block
// next. Were the block skipped, a match in it would be lost without notice.
TEST(BlockSearch, AFailedReadIsReadAgain) {
    const std::string file = std::string(50, '.') + "key";
    const PatternScanner scanner(bytesOf("key"));
    BlockSearch search(scanner, forward, 1, static_cast<std::int64_t>(file.size()), 20);
    int failures = 0;
    std::vector<std::int64_t> reads;
    auto read = [&](std::int64_t position, std::span<unsigned char> bytes) {
        // Recorded before the throw, so the failed attempt counts too. With 18 starts to a block
        // the reads are at 1, 19, 19 again and 37, the last holding the match at 51.
        reads.push_back(position);
        if (reads.size() == 2 && failures++ == 0) throw std::runtime_error("read failed");
        std::memcpy(bytes.data(), file.data() + position - 1, bytes.size());
    };
    while (search.status() == BlockSearch::Status::searching) {
        try {
            search.step(read);
        } catch (const std::runtime_error&) {
        }
    }
    ASSERT_EQ(search.status(), BlockSearch::Status::found);
    EXPECT_EQ(search.match(), 51);
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[1], reads[2]);
}

TEST(BlockSearch, ProgressCountsTheStartsLookedAt) {
    const std::string file(1000, '.');
    const PatternScanner scanner(bytesOf("x"));
    BlockSearch search(scanner, backward, 1000, 1000, 250);
    std::vector<int> seen;
    // Each step covers 250 of the 1000 starts. The fourth ends the search, so the loop body sees
    // 25, 50 and 75, and the 100 is checked after the loop.
    while (search.step([&](std::int64_t position, std::span<unsigned char> bytes) {
        std::memcpy(bytes.data(), file.data() + position - 1, bytes.size());
    }) == BlockSearch::Status::searching) {
        seen.push_back(search.percentDone());
    }
    EXPECT_EQ(seen, (std::vector<int>{25, 50, 75}));
    EXPECT_EQ(search.percentDone(), 100);
}

// A sparse file: its holes (runs of zeros the file system keeps no blocks for) are told by
// nextData, the first byte at or after a position that is not in a hole.
struct SparseFile {
    std::string bytes;
    std::vector<std::pair<std::int64_t, std::int64_t>> holes;  // first..last, 1-based, in order

    // Bytes of '.' with the holes made zeros and the texts placed at their positions.
    SparseFile(std::size_t size, std::vector<std::pair<std::int64_t, std::int64_t>> holeList,
               std::vector<std::pair<std::int64_t, std::string>> texts)
        : bytes(size, '.'), holes(std::move(holeList)) {
        for (const auto& [first, last] : holes)
            std::fill(bytes.begin() + first - 1, bytes.begin() + last, '\0');
        for (const auto& [at, text] : texts) bytes.replace(static_cast<std::size_t>(at - 1), text.size(), text);
    }
    std::int64_t nextData(std::int64_t position) const {
        for (const auto& [first, last] : holes)
            if (position >= first && position <= last) position = last + 1;
        return position;
    }
};

struct SparseRun {
    std::optional<std::int64_t> match;
    std::int64_t bytesRead = 0;
};

SparseRun searchSparse(const SparseFile& file, const std::string& pattern, SearchDirection direction,
                       std::int64_t from, std::size_t blockSize) {
    const PatternScanner scanner(bytesOf(pattern));
    BlockSearch search(scanner, direction, from, static_cast<std::int64_t>(file.bytes.size()), blockSize);
    SparseRun run;
    while (search.status() == BlockSearch::Status::searching) {
        search.step(
            [&](std::int64_t position, std::span<unsigned char> bytes) {
                run.bytesRead += static_cast<std::int64_t>(bytes.size());
                std::memcpy(bytes.data(), file.bytes.data() + position - 1, bytes.size());
            },
            [&](std::int64_t position) { return file.nextData(position); });
    }
    if (search.status() == BlockSearch::Status::found) run.match = search.match();
    return run;
}

// The plain answer: the nearest match at or after `from` (forward) or at or before it.
std::optional<std::int64_t> plainMatch(const std::string& file, const std::string& pattern, SearchDirection direction,
                                       std::int64_t from) {
    std::optional<std::int64_t> found;
    const auto lastStart = static_cast<std::int64_t>(file.size() - pattern.size()) + 1;
    for (std::int64_t start = 1; start <= lastStart; ++start) {
        if (file.compare(static_cast<std::size_t>(start - 1), pattern.size(), pattern) != 0) continue;
        if (direction == forward && start >= from) return start;
        if (direction == backward && start <= from) found = start;
    }
    return found;
}

// Every search of a file with holes at its start, in its middle and at its end finds what the
// plain search of its bytes finds: patterns in the data, across a hole's edges, across a
// whole small hole, and of zeros (which the holes hold).
TEST(BlockSearch, SparseFilesAgreeWithThePlainSearch) {
    const std::string zeros(3, '\0');
    const SparseFile file(3000, {{1, 400}, {1000, 1800}, {1901, 1905}, {2900, 3000}},
                          {{401, "AB"}, {700, "AB"}, {1806, "AB"}, {1900, "C"}, {1906, "D"}, {2898, "AB"}});
    const std::string patterns[] = {
        "AB",              // in the data
        zeros + "AB",      // across the end of the first hole
        "AB" + zeros,      // across the start of the last hole
        "." + zeros,       // across the start of every hole after the first
        "C" + std::string(5, '\0') + "D",  // across a whole small hole
        zeros,             // in every hole
        std::string(801, '\0'),  // the middle hole only
        "XY",              // nowhere
    };
    for (const std::string& pattern : patterns) {
        for (std::size_t block : {std::size_t{16}, std::size_t{256}}) {
            for (std::int64_t from : {1, 2, 399, 401, 402, 999, 1000, 1500, 1806, 1901, 2000, 2899, 2950, 3000}) {
                for (SearchDirection direction : {forward, backward}) {
                    SCOPED_TRACE("pattern of " + std::to_string(pattern.size()) + " bytes, block " +
                                 std::to_string(block) + ", from " + std::to_string(from) +
                                 (direction == forward ? " forward" : " backward"));
                    EXPECT_EQ(searchSparse(file, pattern, direction, from, block).match,
                              plainMatch(file.bytes, pattern, direction, from));
                }
            }
        }
    }
}

// A pattern that is not only zeros reads nothing of a hole: an enormous file that is all hole
// but its last bytes is answered from those bytes alone, in either direction.
TEST(BlockSearch, AHoleIsNotRead) {
    const std::int64_t length = std::int64_t{8} << 30;
    const std::string tail = "....NEEDLE....";
    const auto tailStart = length - static_cast<std::int64_t>(tail.size()) + 1;
    const PatternScanner scanner(bytesOf("NEEDLE"));
    for (SearchDirection direction : {forward, backward}) {
        BlockSearch search(scanner, direction, direction == forward ? 1 : length, length, 256 * 1024);
        std::int64_t bytesRead = 0;
        while (search.step(
                   [&](std::int64_t position, std::span<unsigned char> bytes) {
                       bytesRead += static_cast<std::int64_t>(bytes.size());
                       for (std::size_t i = 0; i < bytes.size(); ++i) {
                           const std::int64_t at = position + static_cast<std::int64_t>(i);
                           bytes[i] = at >= tailStart ? static_cast<unsigned char>(tail[at - tailStart]) : 0;
                       }
                   },
                   [&](std::int64_t position) { return std::max(position, tailStart); }) ==
               BlockSearch::Status::searching) {
        }
        EXPECT_EQ(search.status(), BlockSearch::Status::found);
        EXPECT_EQ(search.match(), tailStart + 4);
        EXPECT_LE(bytesRead, 256 * 1024) << (direction == forward ? "forward" : "backward");
    }
}

// Positions beyond 4 GiB, up to the largest, are only arithmetic: nothing is read there.
TEST(BlockSearch, NearTheLargestPosition) {
    const PatternScanner scanner(bytesOf("ab"));
    const std::int64_t length = INT64_MAX;
    // Three starts fit a block of four bytes: the first read takes length - 5 to length - 3, the
    // second the two left, length - 2 and length - 1. Adding a further three to length - 2 would
    // overflow the signed 64-bit position, so the end must be recognised without forming that sum.
    BlockSearch search(scanner, forward, length - 5, length, 4);
    std::vector<std::int64_t> reads;
    while (search.step([&](std::int64_t position, std::span<unsigned char> bytes) {
        reads.push_back(position);
        std::fill(bytes.begin(), bytes.end(), '.');
    }) == BlockSearch::Status::searching) {
    }
    EXPECT_EQ(search.status(), BlockSearch::Status::notFound);
    EXPECT_EQ(reads, (std::vector<std::int64_t>{length - 5, length - 2}));
}

}  // namespace
