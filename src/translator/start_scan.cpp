// The start-byte mask: a nibble lookup with AVX2 where the processor has it, a flag-table loop
// elsewhere.
#include "translator/start_scan.h"

#include "state/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRELVIX_HAVE_AVX2_SCAN 1
#endif

namespace {

void scanNarrow(const unsigned char* at, std::size_t pieces, const std::array<bool, 256>& starts,
                std::uint64_t* masks) {
    for (std::size_t k = 0; k < pieces; ++k, at += 64) {
        std::uint64_t bits = 0;
        for (int j = 0; j < 64; ++j) bits |= std::uint64_t{starts[at[j]]} << j;
        masks[k] = bits;
    }
}

#if defined(TRELVIX_HAVE_AVX2_SCAN)
// For each byte: the low nibble picks a row of high-nibble bits from the table of its half
// (a shuffle gives 0 where the index byte's top bit is set, so each table answers for its own
// half only), the high nibble picks the bit to test.
__attribute__((target("avx2"))) std::uint32_t hitsWide(const unsigned char* at, __m256i low, __m256i high) {
    const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                           32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i row = _mm256_or_si256(_mm256_shuffle_epi8(low, v),
                                        _mm256_shuffle_epi8(high, _mm256_xor_si256(v, _mm256_set1_epi8(-128))));
    const __m256i bit = _mm256_shuffle_epi8(bitOf, _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit)));
}

__attribute__((target("avx2"))) void scanWide(const unsigned char* at, std::size_t pieces, const unsigned char* lowHalf,
                                             const unsigned char* highHalf, std::uint64_t* masks) {
    const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lowHalf)));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(highHalf)));
    for (std::size_t k = 0; k < pieces; ++k, at += 64)
        masks[k] = std::uint64_t{hitsWide(at, low, high)} | std::uint64_t{hitsWide(at + 32, low, high)} << 32;
}
#endif

}  // namespace

StartScan::StartScan(const std::array<bool, 256>& starts) : starts_(starts) {
    for (int c = 0; c < 256; ++c) {
        if (!starts_[c]) continue;
        const int high = c >> 4;
        auto& half = high < 8 ? lowHalf_ : highHalf_;
        half[c & 0x0F] = static_cast<unsigned char>(half[c & 0x0F] | 1u << (high & 7));
    }
#if defined(TRELVIX_HAVE_AVX2_SCAN)
    wide_ = processorHasAvx2();
#endif
}

void StartScan::scan(const unsigned char* at, std::size_t n, std::uint64_t* masks) const {
    const std::size_t pieces = (n + 63) / 64;
    if (pieces == 0) return;
#if defined(TRELVIX_HAVE_AVX2_SCAN)
    if (wide_)
        scanWide(at, pieces, lowHalf_.data(), highHalf_.data(), masks);
    else
#endif
        scanNarrow(at, pieces, starts_, masks);
    if (n % 64 != 0) masks[pieces - 1] &= (std::uint64_t{1} << (n % 64)) - 1;
}
