// A search of the input file for a pattern, one block at a time. Blocks overlap by the pattern's
// length less one byte, so a match across the end of a block is found in the block it begins
// in; the memory held is one block, whatever the file's size. The holes of a sparse file hold
// only zeros: a pattern with any other byte cannot lie wholly in one, so the starts whose bytes
// all lie in a hole are left out unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "viewer/pattern_scanner.h"

enum class SearchDirection { forward, backward };

class BlockSearch {
public:
    static constexpr std::size_t defaultBlockSize = 256 * 1024;
    enum class Status { searching, found, notFound };

    // Looks for the match nearest to `from` that starts at `from` or after it (forward) or at
    // `from` or before it (backward) and lies wholly in the bytes 1..fileLength. A block holds
    // at least the pattern.
    BlockSearch(const PatternScanner& scanner, SearchDirection direction, std::int64_t from, std::int64_t fileLength,
                std::size_t blockSize = defaultBlockSize);

    // Reads the next block with read(position, bytes), which fills bytes from the 1-based
    // position on or throws; a block whose read threw is read again by the next step.
    template <typename Read>
    Status step(Read&& read) {
        if (status_ != Status::searching) return status_;
        const Block block = nextBlock();
        const auto bytes = std::span(buffer_).first(block.size);
        read(block.first, bytes);
        return scanned(block, bytes);
    }
    // The same, first leaving out the starts that only holes follow: nextData(position) is the
    // first byte at or after the position that is not in a hole (beyond the end when none is;
    // the position itself when the file system cannot say).
    template <typename Read, typename NextData>
    Status step(Read&& read, NextData&& nextData) {
        if (status_ == Status::searching && skipsHoles_) skipHoles(nextData);
        return step(std::forward<Read>(read));
    }

    Status status() const { return status_; }
    std::int64_t match() const { return match_; }  // the match's first byte, once found
    // The part of the starts to look at that has been looked at, 0 to 100.
    int percentDone() const;

private:
    // The match starts first..last, and the bytes from first on that they need.
    struct Block {
        std::int64_t first;
        std::int64_t last;
        std::size_t size;
    };
    Block nextBlock() const;
    Status scanned(const Block& block, std::span<const unsigned char> bytes);
    template <typename NextData>
    void skipHoles(NextData& nextData);

    const PatternScanner& scanner_;
    SearchDirection direction_;
    std::int64_t blockStarts_;  // match starts a block looks at
    // The starts still to look at, low_ to high_; the search ends when none is left.
    std::int64_t low_ = 1;
    std::int64_t high_ = 0;
    std::int64_t total_ = 0;
    std::vector<unsigned char> buffer_;
    Status status_ = Status::searching;
    std::int64_t match_ = 0;
    bool skipsHoles_ = false;  // the pattern holds a byte other than 0
};

// Forward: a match that starts before the next data byte less the pattern's length would lie in
// the hole. Backward: when the bytes of the nearest start lie in a hole, so do those of every
// start down to the lowest one whose bytes up to there are all hole, found by halving (a
// start's bytes being all hole holds from some start on).
template <typename NextData>
void BlockSearch::skipHoles(NextData& nextData) {
    const auto reach = static_cast<std::int64_t>(scanner_.pattern().size()) - 1;
    if (direction_ == SearchDirection::forward) {
        const std::int64_t data = nextData(low_);
        if (data - reach > low_) low_ = data - reach;
    } else {
        const std::int64_t end = high_ + reach;  // the last byte the nearest start reads
        if (nextData(high_) <= end) return;
        std::int64_t lowest = low_;
        std::int64_t highest = high_;
        while (lowest < highest) {
            const std::int64_t middle = lowest + (highest - lowest) / 2;
            if (nextData(middle) > end) {
                highest = middle;
            } else {
                lowest = middle + 1;
            }
        }
        high_ = lowest - 1;
    }
    if (low_ > high_) status_ = Status::notFound;
}
