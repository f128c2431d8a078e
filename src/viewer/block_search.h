// A search of the input file for a pattern, one block at a time. Blocks overlap by the pattern's
// length less one byte, so a match across the end of a block is found in the block it begins
// in; the memory held is one block, whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
};
