// Finding a byte pattern in memory. Two of the pattern's rarest bytes (by a fixed guess of how
// common each byte value is in files) are looked for together, 32 positions at a time with AVX2
// where the processor has it; only where both stand is the whole pattern compared.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "definition/substitution_table.h"

class PatternScanner {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The scan that runs: AVX2 vectors, or memchr for the rarest byte (any processor).
    enum class Kernel { portable, avx2 };
    static bool available(Kernel kernel);
    static Kernel bestKernel();

    // The pattern holds at least one byte.
    explicit PatternScanner(ByteString pattern, Kernel kernel = bestKernel());

    const ByteString& pattern() const { return pattern_; }
    // The offset of the first or the last occurrence that lies wholly in bytes, or npos.
    std::size_t findFirst(std::span<const unsigned char> bytes) const;
    std::size_t findLast(std::span<const unsigned char> bytes) const;

private:
    ByteString pattern_;
    std::size_t rare1_ = 0;  // offsets in the pattern of the two bytes looked for first
    std::size_t rare2_ = 0;
    Kernel kernel_;
};
