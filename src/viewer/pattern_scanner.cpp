// The pattern scans: the choice of the two rare bytes, a portable scan over memchr and memrchr,
// and AVX2 scans compiled for that instruction set alone and chosen at run time.
#include "viewer/pattern_scanner.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "state/cpu_features.h"

namespace {

constexpr std::size_t npos = PatternScanner::npos;

// How common a byte value is in files, higher for more common: blanks, zeros and lower-case
// letters lead; control codes and the upper half are rare in text and spread out in binaries.
constexpr std::array<unsigned char, 256> makeCommonness() {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) {
        unsigned char r = 100;                   // other printable punctuation
        if (b < 0x20 || b == 0x7F) r = 60;       // control codes
        if (b >= 0x80) r = 80;                   // the upper half
        if (b >= 'A' && b <= 'Z') r = 150;
        if (b >= '0' && b <= '9') r = 160;
        rank[b] = r;
    }
    constexpr std::string_view punctuation = ".,-_/:;()'\"=";
    for (char c : punctuation) rank[static_cast<unsigned char>(c)] = 140;
    rank['\t'] = 150;
    rank['\r'] = 170;
    rank['\n'] = 170;
    rank[0xFF] = 180;
    // Lower-case letters from the least to the most common in English text.
    constexpr std::string_view letters = "zqjxkvbpygfwmucldrhsnioate";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        rank[static_cast<unsigned char>(letters[i])] = static_cast<unsigned char>(200 + i);
    }
    rank[0x00] = 250;
    rank[' '] = 255;
    return rank;
}

constexpr auto commonness = makeCommonness();

bool matchesAt(const unsigned char* bytes, std::size_t start, const ByteString& pattern) {
    return std::memcmp(bytes + start, pattern.data(), pattern.size()) == 0;
}

// The portable scans: memchr finds the rarest byte, then the second and the whole pattern are
// compared.
std::size_t portableFirst(const unsigned char* p, std::size_t n, const ByteString& pattern, std::size_t rare1,
                          std::size_t rare2) {
    const std::size_t m = pattern.size();
    if (n < m) return npos;
    const std::size_t last = n - m;
    const unsigned char* from = p + rare1;
    const unsigned char* end = p + last + rare1 + 1;  // one past the rare byte of the last start
    while (from < end) {
        const auto left = static_cast<std::size_t>(end - from);
        const auto* hit = static_cast<const unsigned char*>(std::memchr(from, pattern[rare1], left));
        if (hit == nullptr) return npos;
        const auto start = static_cast<std::size_t>(hit - p) - rare1;
        if (p[start + rare2] == pattern[rare2] && matchesAt(p, start, pattern)) return start;
        from = hit + 1;
    }
    return npos;
}

std::size_t portableLast(const unsigned char* p, std::size_t n, const ByteString& pattern, std::size_t rare1,
                         std::size_t rare2) {
    const std::size_t m = pattern.size();
    if (n < m) return npos;
    const std::size_t last = n - m;
    const unsigned char* begin = p + rare1;
    std::size_t length = last + 1;  // rare-byte positions still to look at, from begin on
    while (length > 0) {
        const auto* hit = static_cast<const unsigned char*>(memrchr(begin, pattern[rare1], length));
        if (hit == nullptr) return npos;
        const auto start = static_cast<std::size_t>(hit - p) - rare1;
        if (p[start + rare2] == pattern[rare2] && matchesAt(p, start, pattern)) return start;
        length = static_cast<std::size_t>(hit - begin);
    }
    return npos;
}

#if defined(__x86_64__)

// Bit k of the mask is set where both rare bytes stand for the start at + k.
__attribute__((target("avx2"))) inline std::uint32_t pairMask(const unsigned char* at, std::size_t rare1,
                                                               std::size_t rare2, __m256i byte1, __m256i byte2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + rare1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + rare2));
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(a, byte1), _mm256_cmpeq_epi8(b, byte2));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
}

// The lowest start of the mask whose whole pattern matches, from the starts at base on.
std::size_t firstVerified(const unsigned char* p, std::size_t base, std::uint32_t mask, const ByteString& pattern) {
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t start = base + static_cast<std::size_t>(__builtin_ctz(mask));
        if (matchesAt(p, start, pattern)) return start;
    }
    return npos;
}

std::size_t lastVerified(const unsigned char* p, std::size_t base, std::uint32_t mask, const ByteString& pattern) {
    while (mask != 0) {
        const int bit = 31 - __builtin_clz(mask);
        const std::size_t start = base + static_cast<std::size_t>(bit);
        if (matchesAt(p, start, pattern)) return start;
        mask &= ~(std::uint32_t{1} << bit);
    }
    return npos;
}

__attribute__((target("avx2"))) std::size_t avx2First(const unsigned char* p, std::size_t n, const ByteString& pattern,
                                                       std::size_t rare1, std::size_t rare2) {
    const std::size_t m = pattern.size();
    if (n < m) return npos;
    const std::size_t last = n - m;  // the last start; a start's bytes end at n - 1 at most
    const __m256i byte1 = _mm256_set1_epi8(static_cast<char>(pattern[rare1]));
    const __m256i byte2 = _mm256_set1_epi8(static_cast<char>(pattern[rare2]));
    std::size_t i = 0;
    // 64 starts a round, tested together so that the loop is one branch per 64 bytes.
    for (; last >= 63 && i <= last - 63; i += 64) {
        const std::uint32_t low = pairMask(p + i, rare1, rare2, byte1, byte2);
        const std::uint32_t high = pairMask(p + i + 32, rare1, rare2, byte1, byte2);
        if ((low | high) == 0) continue;
        if (const std::size_t s = firstVerified(p, i, low, pattern); s != npos) return s;
        if (const std::size_t s = firstVerified(p, i + 32, high, pattern); s != npos) return s;
    }
    for (; last >= 31 && i <= last - 31; i += 32) {
        const std::uint32_t mask = pairMask(p + i, rare1, rare2, byte1, byte2);
        if (const std::size_t s = firstVerified(p, i, mask, pattern); s != npos) return s;
    }
    for (; i <= last; ++i) {
        if (p[i + rare1] == pattern[rare1] && p[i + rare2] == pattern[rare2] && matchesAt(p, i, pattern)) return i;
    }
    return npos;
}

__attribute__((target("avx2"))) std::size_t avx2Last(const unsigned char* p, std::size_t n, const ByteString& pattern,
                                                      std::size_t rare1, std::size_t rare2) {
    const std::size_t m = pattern.size();
    if (n < m) return npos;
    const __m256i byte1 = _mm256_set1_epi8(static_cast<char>(pattern[rare1]));
    const __m256i byte2 = _mm256_set1_epi8(static_cast<char>(pattern[rare2]));
    std::size_t end = n - m + 1;  // the starts below end are still to look at
    for (; end >= 64; end -= 64) {
        const std::size_t base = end - 64;
        const std::uint32_t low = pairMask(p + base, rare1, rare2, byte1, byte2);
        const std::uint32_t high = pairMask(p + base + 32, rare1, rare2, byte1, byte2);
        if ((low | high) == 0) continue;
        if (const std::size_t s = lastVerified(p, base + 32, high, pattern); s != npos) return s;
        if (const std::size_t s = lastVerified(p, base, low, pattern); s != npos) return s;
    }
    for (; end >= 32; end -= 32) {
        const std::size_t base = end - 32;
        const std::uint32_t mask = pairMask(p + base, rare1, rare2, byte1, byte2);
        if (const std::size_t s = lastVerified(p, base, mask, pattern); s != npos) return s;
    }
    while (end > 0) {
        --end;
        if (p[end + rare1] == pattern[rare1] && p[end + rare2] == pattern[rare2] && matchesAt(p, end, pattern)) {
            return end;
        }
    }
    return npos;
}

#endif

}  // namespace

bool PatternScanner::available(Kernel kernel) { return kernel == Kernel::portable || processorHasAvx2(); }

PatternScanner::Kernel PatternScanner::bestKernel() {
    return available(Kernel::avx2) ? Kernel::avx2 : Kernel::portable;
}

PatternScanner::PatternScanner(ByteString pattern, Kernel kernel) : pattern_(std::move(pattern)), kernel_(kernel) {
    assert(!pattern_.empty() && available(kernel));
    auto rarer = [&](std::size_t a, std::size_t b) { return commonness[pattern_[a]] < commonness[pattern_[b]]; };
    for (std::size_t i = 1; i < pattern_.size(); ++i) {
        if (rarer(i, rare1_)) rare1_ = i;
    }
    // The second byte differs in value from the first where the pattern allows it, so that the
    // pair says more than one byte would.
    rare2_ = rare1_ == 0 ? pattern_.size() - 1 : 0;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        if (i == rare1_) continue;
        const bool newValue = pattern_[i] != pattern_[rare1_];
        const bool heldValue = pattern_[rare2_] != pattern_[rare1_];
        if ((newValue && !heldValue) || (newValue == heldValue && rarer(i, rare2_))) rare2_ = i;
    }
}

std::size_t PatternScanner::findFirst(std::span<const unsigned char> bytes) const {
    if (bytes.size() < pattern_.size()) return npos;
    if (pattern_.size() == 1) {
        const void* hit = std::memchr(bytes.data(), pattern_[0], bytes.size());
        return hit == nullptr ? npos : static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes.data());
    }
#if defined(__x86_64__)
    if (kernel_ == Kernel::avx2) return avx2First(bytes.data(), bytes.size(), pattern_, rare1_, rare2_);
#endif
    return portableFirst(bytes.data(), bytes.size(), pattern_, rare1_, rare2_);
}

std::size_t PatternScanner::findLast(std::span<const unsigned char> bytes) const {
    if (bytes.size() < pattern_.size()) return npos;
    if (pattern_.size() == 1) {
        const void* hit = memrchr(bytes.data(), pattern_[0], bytes.size());
        return hit == nullptr ? npos : static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes.data());
    }
#if defined(__x86_64__)
    if (kernel_ == Kernel::avx2) return avx2Last(bytes.data(), bytes.size(), pattern_, rare1_, rare2_);
#endif
    return portableLast(bytes.data(), bytes.size(), pattern_, rare1_, rare2_);
}
