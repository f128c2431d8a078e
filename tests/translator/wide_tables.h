// Tables of up to 512 pairs whose from-sequences begin with a chosen number of distinct byte
// values (0 to 256, all of them included), and inputs dense in those start bytes. Built from a
// seed, so that a test seed or the few bytes of a fuzz input stand for a whole table. Such
// tables take every size of the automaton's byte classes, up to one class per byte value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "state/substitution_table.h"

class XorShift {
public:
    explicit XorShift(std::uint32_t seed) : state_(seed | 1u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    unsigned below(unsigned n) { return n == 0 ? 0 : next() % n; }

private:
    std::uint32_t state_;
};

struct WideTableShape {
    unsigned pairs;       // at most 512; raised to startBytes when below it
    unsigned startBytes;  // distinct first bytes, at most 256
    unsigned longest;     // from-sequences of 1 to this many bytes (at least 1)
};

struct WideTable {
    std::vector<std::pair<ByteString, ByteString>> pairs;  // in the order drawn
    ByteString startBytes;                                 // the distinct first bytes

    // The table as reading the pairs in their order would leave it, save that pairs with
    // equal from-sequences keep their order (reading may exchange those): sorted directly,
    // without the quadratic insertion, so that a fuzz run can afford 512 pairs.
    SubstitutionTable table() const {
        std::vector<std::size_t> order(pairs.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return byteOrderLess(pairs[a].first, pairs[b].first); });
        SubstitutionTable t;
        t.fromSeq.reserve(order.size());
        t.toSeq.reserve(order.size());
        for (const std::size_t i : order) {
            t.fromSeq.push_back(pairs[i].first);  // in byte order already: no carrying needed
            t.toSeq.push_back(pairs[i].second);
        }
        return t;
    }
};

// Every start byte begins at least one pair; the bytes after the first are mostly start bytes
// too, so that occurrences overlap and chain; some pairs repeat a prefix of an earlier one.
inline WideTable makeWideTable(WideTableShape shape, std::uint32_t seed) {
    XorShift rng(seed);
    const unsigned startCount = std::min(shape.startBytes, 256u);
    const unsigned pairCount = startCount == 0 ? 0 : std::clamp(shape.pairs, startCount, 512u);
    const unsigned longest = std::max(shape.longest, 1u);
    std::array<unsigned char, 256> values;
    std::iota(values.begin(), values.end(), 0);
    for (unsigned i = 255; i > 0; --i) std::swap(values[i], values[rng.below(i + 1)]);
    WideTable wide;
    wide.startBytes.assign(values.begin(), values.begin() + startCount);
    auto startByte = [&] { return wide.startBytes[rng.below(startCount)]; };
    for (unsigned p = 0; p < pairCount; ++p) {
        ByteString from(1, p < startCount ? wide.startBytes[p] : startByte());
        if (p >= startCount && rng.below(8) == 0) {
            const ByteString& earlier = wide.pairs[rng.below(p)].first;
            from = earlier.substr(0, 1 + rng.below(static_cast<unsigned>(earlier.size())));
        } else {
            for (unsigned k = rng.below(longest); k > 0; --k)
                from.push_back(rng.below(4) == 0 ? static_cast<unsigned char>(rng.next()) : startByte());
        }
        ByteString to;
        for (unsigned k = rng.below(4); k > 0; --k) to.push_back(static_cast<unsigned char>(rng.next()));
        wide.pairs.emplace_back(std::move(from), std::move(to));
    }
    return wide;
}

// One byte of a dense input, chosen by `b`: mostly a start byte, or the start of a whole or
// cut from-sequence, or any byte (`raw`).
inline void appendDense(const WideTable& wide, unsigned char b, unsigned char raw, ByteString& input) {
    if (wide.pairs.empty() || b >= 0xE0) {
        input.push_back(raw);
    } else if (b < 0x80) {
        input.push_back(wide.startBytes[b % wide.startBytes.size()]);
    } else {
        const ByteString& from = wide.pairs[(b * 131u + raw) % wide.pairs.size()].first;
        input.append(from, 0, b & 1 ? from.size() : 1 + raw % from.size());
    }
}
