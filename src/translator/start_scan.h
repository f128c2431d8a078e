// The start-byte scan: which bytes begin some from-sequence, as a 64-bit mask over 64 bytes of
// input, for any set of start bytes. Invariants: bit k of mask(at) is set exactly when at[k]
// begins a from-sequence; mask reads the 64 bytes from `at` and nothing else. With AVX2
// (checked at run time) a mask is a few nibble lookups per 32 bytes, whatever the number of
// start bytes; otherwise a flag-table loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class StartScan {
public:
    explicit StartScan(const std::array<bool, 256>& starts);

    bool starts(unsigned char c) const { return starts_[c]; }
    bool empty() const { return count_ == 0; }
    std::uint64_t mask(const unsigned char* at) const;
    // How many of the n bytes from `at` begin a from-sequence; reads whole 64-byte pieces, so
    // up to 63 bytes after at + n must be readable.
    std::size_t count(const unsigned char* at, std::size_t n) const;

private:
    std::array<bool, 256> starts_{};
    int count_ = 0;
    bool wide_ = false;
    // For each low nibble: a bit per high nibble 0-7 (lowHalf_) or 8-15 (highHalf_) whose byte
    // begins a from-sequence.
    std::array<unsigned char, 16> lowHalf_{};
    std::array<unsigned char, 16> highHalf_{};
};
