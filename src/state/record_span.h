// Where the records of a layout lie in a file: record k (1-based) of a layout of R bytes starts
// at byte (k - 1) * R + 1, and a file of L bytes holds ceil(L / R) of them, the last one partial
// when R does not divide L. Record numbers are 64-bit, like byte positions.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

struct RecordSpan {
    std::int64_t size = 1;        // R, at least 1
    std::int64_t fileLength = 0;  // L

    // Counted without L + R - 1, which could overflow.
    constexpr std::int64_t count() const { return fileLength / size + (fileLength % size != 0 ? 1 : 0); }
    constexpr std::int64_t start(std::int64_t record) const { return (record - 1) * size + 1; }
    // The bytes of record k (1 <= k <= count()): R, or fewer for a partial last record.
    constexpr std::int64_t bytesOf(std::int64_t record) const {
        return std::min(size, fileLength - start(record) + 1);
    }
    constexpr bool partial(std::int64_t record) const { return bytesOf(record) < size; }
    // The record holding byte p (1 <= p <= L).
    constexpr std::int64_t recordAt(std::int64_t position) const { return (position - 1) / size + 1; }
};
