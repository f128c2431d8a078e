// The byte map: built from the table's first pair of each byte; applied by a 16-way nibble
// lookup with AVX2 where the processor has it, a table load a byte elsewhere.
#include "translator/byte_map.h"

#include <algorithm>
#include <cstring>

#include "state/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRELVIX_HAVE_AVX2_MAP 1
#endif

namespace {

void mapNarrow(unsigned char* bytes, std::size_t n, const unsigned char* single) {
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        // Eight loads before the stores: the compiler cannot tell the table from the bytes.
        const unsigned char b0 = single[bytes[k]], b1 = single[bytes[k + 1]], b2 = single[bytes[k + 2]],
                            b3 = single[bytes[k + 3]], b4 = single[bytes[k + 4]], b5 = single[bytes[k + 5]],
                            b6 = single[bytes[k + 6]], b7 = single[bytes[k + 7]];
        bytes[k] = b0;
        bytes[k + 1] = b1;
        bytes[k + 2] = b2;
        bytes[k + 3] = b3;
        bytes[k + 4] = b4;
        bytes[k + 5] = b5;
        bytes[k + 6] = b6;
        bytes[k + 7] = b7;
    }
    for (; k < n; ++k) bytes[k] = single[bytes[k]];
}

#if defined(TRELVIX_HAVE_AVX2_MAP)
// Row h of the map holds the images of bytes 16h to 16h + 15. For each row the bytes of that
// row have a high nibble of 0 after an exclusive or with 16h; a saturating add of 0x70 keeps
// them below 0x80 and lifts every other byte to 0x80 or more, for which the shuffle gives 0.
// The sixteen rows' answers are or'ed.
__attribute__((target("avx2"))) void mapWide(unsigned char* bytes, std::size_t n, const unsigned char* single) {
    __m256i rows[16];
    for (int h = 0; h < 16; ++h)
        rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(single + 16 * h)));
    const __m256i lift = _mm256_set1_epi8(0x70);
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + k));
        __m256i r = _mm256_shuffle_epi8(rows[0], _mm256_adds_epu8(v, lift));
        for (int h = 1; h < 16; ++h) {
            const __m256i index = _mm256_adds_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(16 * h))), lift);
            r = _mm256_or_si256(r, _mm256_shuffle_epi8(rows[h], index));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + k), r);
    }
    mapNarrow(bytes + k, n - k, single);
}
#endif

}  // namespace

std::optional<ByteMap> ByteMap::of(const SubstitutionTable& table) {
    if (table.pairCount() == 0) return std::nullopt;
    for (const ByteString& from : table.fromSeq)
        if (from.size() != 1) return std::nullopt;
    ByteMap map;
    std::array<bool, 256> taken{};
    std::array<const ByteString*, 256> to{};
    // The table is in ascending byte order with equal sequences in insertion order: the first
    // pair of each byte is the one that wins.
    for (int i = 0; i < table.pairCount(); ++i) {
        const unsigned char b = table.fromSeq[i][0];
        if (taken[b]) continue;
        taken[b] = true;
        to[b] = &table.toSeq[i];
    }
    map.entries_.resize(256);
    map.long_.resize(256);
    for (unsigned b = 0; b < 256; ++b) {
        const ByteString image = taken[b] ? *to[b] : ByteString(1, static_cast<unsigned char>(b));
        map.length_[b] = static_cast<std::uint16_t>(image.size());
        map.widest_ = std::max(map.widest_, image.size());
        if (image.size() != 1) map.oneToOne_ = false;
        map.single_[b] = image.empty() ? 0 : image[0];
        std::memcpy(map.entries_[b].data(), image.data(), std::min(image.size(), entrySize));
        if (image.size() > entrySize) {
            map.allShort_ = false;
            map.long_[b] = image;
        }
    }
#if defined(TRELVIX_HAVE_AVX2_MAP)
    map.wide_ = processorHasAvx2();
#endif
    return map;
}

std::span<const unsigned char> ByteMap::image(unsigned char b) const {
    if (length_[b] > entrySize) return {long_[b].data(), long_[b].size()};
    return {entries_[b].data(), length_[b]};
}

void ByteMap::mapInPlace(unsigned char* bytes, std::size_t n) const {
#if defined(TRELVIX_HAVE_AVX2_MAP)
    if (wide_) return mapWide(bytes, n, single_.data());
#endif
    mapNarrow(bytes, n, single_.data());
}

std::size_t ByteMap::expand(const unsigned char* in, std::size_t n, unsigned char* out) const {
    unsigned char* o = out;
    const std::array<unsigned char, entrySize>* const entries = entries_.data();
    const std::uint16_t* const length = length_.data();
    if (allShort_) {
        // One fixed-size copy a byte: the output has an entry's room past its end.
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char b = in[k];
            std::memcpy(o, entries[b].data(), entrySize);
            o += length[b];
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char b = in[k];
            if (length[b] <= entrySize) {
                std::memcpy(o, entries[b].data(), entrySize);
            } else {
                std::memcpy(o, long_[b].data(), length[b]);
            }
            o += length[b];
        }
    }
    return static_cast<std::size_t>(o - out);
}
