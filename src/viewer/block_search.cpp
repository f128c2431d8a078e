// The blocks of a search: which starts each one looks at, from the nearest to the farthest, and
// the progress over all of them.
#include "viewer/block_search.h"

#include <algorithm>
#include <cassert>

BlockSearch::BlockSearch(const PatternScanner& scanner, SearchDirection direction, std::int64_t from,
                         std::int64_t fileLength, std::size_t blockSize)
    : scanner_(scanner), direction_(direction) {
    const auto length = static_cast<std::int64_t>(scanner.pattern().size());
    blockSize = std::max(blockSize, scanner.pattern().size());
    blockStarts_ = static_cast<std::int64_t>(blockSize) - length + 1;
    skipsHoles_ = std::any_of(scanner.pattern().begin(), scanner.pattern().end(), [](unsigned char b) { return b != 0; });
    const std::int64_t lastStart = fileLength - length + 1;  // the match must end in the file
    if (direction == SearchDirection::forward) {
        low_ = std::max<std::int64_t>(from, 1);
        high_ = lastStart;
    } else {
        low_ = 1;
        high_ = std::min(from, lastStart);
    }
    if (low_ > high_) {
        status_ = Status::notFound;
        return;
    }
    total_ = high_ - low_ + 1;
    // A short search needs no more than its bytes.
    const std::int64_t needed = total_ <= blockStarts_ ? total_ + length - 1 : static_cast<std::int64_t>(blockSize);
    buffer_.resize(static_cast<std::size_t>(needed));
}

BlockSearch::Block BlockSearch::nextBlock() const {
    assert(status_ == Status::searching && low_ <= high_);
    // Counted as differences, so that positions near the largest value cannot overflow.
    const std::int64_t starts = high_ - low_ < blockStarts_ ? high_ - low_ + 1 : blockStarts_;
    const std::int64_t first = direction_ == SearchDirection::forward ? low_ : high_ - starts + 1;
    const std::int64_t last = first + starts - 1;
    const auto size = static_cast<std::size_t>(starts) + scanner_.pattern().size() - 1;
    return {first, last, size};
}

BlockSearch::Status BlockSearch::scanned(const Block& block, std::span<const unsigned char> bytes) {
    const bool forward = direction_ == SearchDirection::forward;
    const std::size_t at = forward ? scanner_.findFirst(bytes) : scanner_.findLast(bytes);
    if (at != PatternScanner::npos) {
        match_ = block.first + static_cast<std::int64_t>(at);
        status_ = Status::found;
        return status_;
    }
    // No start beyond the ends is ever computed, so neither end can overflow.
    if (forward ? block.last >= high_ : block.first <= low_) {
        status_ = Status::notFound;
    } else if (forward) {
        low_ = block.last + 1;
    } else {
        high_ = block.first - 1;
    }
    return status_;
}

int BlockSearch::percentDone() const {
    if (total_ == 0 || status_ != Status::searching) return 100;
    const std::int64_t left = high_ - low_ + 1;
    return static_cast<int>(static_cast<double>(total_ - left) * 100.0 / static_cast<double>(total_));
}
