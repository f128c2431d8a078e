// The start-byte scan: which bytes begin some from-sequence, as a 64-bit mask over 64 bytes of
// input, for any set of start bytes. Invariants: bit k of mask(at) is set exactly when at[k]
// begins a from-sequence, for every piece of 64 bytes; the scan reads whole pieces and nothing
// after the last. With AVX2 (checked at run time) a piece is a few nibble lookups per 32 bytes,
// whatever the number of start bytes; otherwise a flag-table loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class StartScan {
public:
    explicit StartScan(const std::array<bool, 256>& starts);

    // masks[k], for k < (n + 63) / 64: bit j set where at[64k + j] begins a from-sequence,
    // for the n bytes from `at`; bits from n on are clear. Up to 63 bytes after at + n are read.
    void scan(const unsigned char* at, std::size_t n, std::uint64_t* masks) const;

private:
    std::array<bool, 256> starts_{};
    bool wide_ = false;
    // For each low nibble: a bit per high nibble 0-7 (lowHalf_) or 8-15 (highHalf_) whose byte
    // begins a from-sequence.
    std::array<unsigned char, 16> lowHalf_{};
    std::array<unsigned char, 16> highHalf_{};
};
