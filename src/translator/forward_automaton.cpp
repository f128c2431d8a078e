// Building the transition table from the trie and running it as interleaved chains of loads.
#include "translator/forward_automaton.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ForwardAutomaton::ForwardAutomaton(const Trie& trie, const std::vector<std::uint32_t>& fail,
                                   const std::vector<std::uint16_t>& depth, std::size_t budget) {
    const std::size_t states = trie.terminal.size();
    if (states > maxStates) return;
    std::array<bool, 256> used{};
    for (int c = 0; c < 256; ++c)
        if (trie.rootNext[c]) used[c] = true;
    for (const std::uint64_t slot : trie.slots)
        if (slot) used[(slot >> 32) & 0xFF] = true;
    // The unused bytes share one class, the first; there is none when every byte is used.
    const auto usedCount = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
    std::size_t classCount = usedCount < 256 ? 1 : 0;
    for (int c = 0; c < 256; ++c)
        if (used[c]) classOf_[c] = static_cast<std::uint8_t>(classCount++);
    // A power of two, so that a state is its row's offset shifted.
    std::size_t classes = 1;
    while (classes < classCount) classes *= 2;
    assert(classCount <= 256 && classes <= 256);
    classShift_ = static_cast<std::uint32_t>(__builtin_ctzll(classes));
    assert(classShift_ <= 8);
    if (states * classes * sizeof(Entry) > budget) return;

    // A state has an output when a from-sequence ends there: its own or one along its links.
    // Fail links lead to shallower states, which breadth-first order numbers earlier.
    std::vector<bool> output(states, false);
    std::size_t outputs = 0;
    std::size_t longest = 0;
    for (std::size_t v = 0; v < states; ++v) {
        output[v] = v != 0 && (trie.terminal[v] != noPair || output[fail[v]]);
        outputs += output[v];
        longest = std::max<std::size_t>(longest, depth[v]);
    }
    static_assert(group / chains > SubstitutionTable::longestSequence, "a chain's warm-up lies in the part before");
    warmup_ = longest > 0 ? longest - 1 : 0;
    // New numbers: the states without an output first (the root, which has none, stays 0), in
    // breadth-first order within each kind.
    std::vector<Entry> number(states);
    Entry plain = 0;
    auto ending = static_cast<Entry>(states - outputs);
    for (std::size_t v = 0; v < states; ++v) number[v] = output[v] ? ending++ : plain++;
    assert(number[0] == 0);
    // Row offsets as entries when the last one fits 16 bits.
    entryShift_ = (states - 1) << classShift_ <= 0xFFFF ? classShift_ : 0;
    firstOutput_ = static_cast<std::uint32_t>(states - outputs) << entryShift_;
    for (Entry& n : number) n = static_cast<Entry>(n << entryShift_);
    // Every from-sequence ends in a state with an output, so there is one and firstOutput_ is
    // an entry.
    assert(outputs > 0 && firstOutput_ <= 0xFFFF);
    wideEntries_ = (states - 1) << entryShift_ >= 0x8000;
    states_.resize(states);
    for (std::size_t v = 0; v < states; ++v)
        states_[number[v] >> entryShift_] = {static_cast<std::uint32_t>(number[fail[v]] >> entryShift_), depth[v],
                                             trie.terminal[v]};
    own_.assign(states, 0);
    for (std::size_t v = 0; v < states; ++v) {
        if (trie.terminal[v] != noPair)
            own_[number[v] >> entryShift_] = std::uint32_t{depth[v]} << 16 | trie.terminal[v];
    }
    // The edges by their source node, so that a row need not probe the trie for every class.
    std::vector<std::uint32_t> edgeStart(states + 1, 0);
    for (int c = 0; c < 256; ++c) edgeStart[1] += trie.rootNext[c] != 0;
    for (const std::uint64_t slot : trie.slots)
        if (slot) ++edgeStart[(slot >> 40) + 1];
    for (std::size_t v = 0; v < states; ++v) edgeStart[v + 1] += edgeStart[v];
    struct Edge {
        std::uint32_t target;
        unsigned char byte;
    };
    std::vector<Edge> edges(edgeStart[states]);
    std::vector<std::uint32_t> fill(edgeStart.begin(), edgeStart.end() - 1);
    for (int c = 0; c < 256; ++c)
        if (trie.rootNext[c]) edges[fill[0]++] = {trie.rootNext[c], static_cast<unsigned char>(c)};
    for (const std::uint64_t slot : trie.slots)
        if (slot) {
            edges[fill[slot >> 40]++] = {static_cast<std::uint32_t>(slot), static_cast<unsigned char>(slot >> 32)};
        }
    // Rows made in breadth-first order, each in its place: the root's is all root but its
    // edges, any other is its fail state's row, complete because fail links lead to states
    // made earlier, with the state's own edges put in. So every entry is written once at least
    // and the table needs no zeroing first.
    next_.resize(states * classes);
    auto rowOf = [&](std::uint32_t v) { return next_.data() + (number[v] >> entryShift_) * classes; };
    for (std::uint32_t v = 0; v < states; ++v) {
        Entry* row = rowOf(v);
        if (v == 0) {
            std::memset(row, 0, classes * sizeof(Entry));
        } else {
            assert(fail[v] < v);
            std::memcpy(row, rowOf(fail[v]), classes * sizeof(Entry));
        }
        for (std::uint32_t e = edgeStart[v]; e < edgeStart[v + 1]; ++e)
            row[classOf_[edges[e].byte]] = number[edges[e].target];
    }
}

namespace {

// The output bits of 64 entries: set where the entry is firstOutput or more (1 to 65535).
// `wide`: some entries may be 1 << 15 or more; otherwise the signed compare is exact alone.
template <bool wide>
std::uint64_t outputBits(const ForwardAutomaton::Entry* entries, std::uint32_t firstOutput) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    // An unsigned compare as a signed one, both sides with the top bit flipped when needed.
    constexpr short flipBit = wide ? static_cast<short>(0x8000) : 0;
    const __m128i below = _mm_set1_epi16(static_cast<short>((firstOutput - 1) ^ static_cast<std::uint16_t>(flipBit)));
    auto load = [&](std::size_t k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + k));
        if constexpr (wide) return _mm_xor_si128(v, _mm_set1_epi16(flipBit));
        return v;
    };
    for (std::size_t k = 0; k < 64; k += 16) {
        __m128i low = _mm_cmpgt_epi16(load(k), below);
        __m128i high = _mm_cmpgt_epi16(load(k + 8), below);
        bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)))} << k;
    }
#else
    for (std::size_t k = 0; k < 64; ++k) bits |= std::uint64_t{entries[k] >= firstOutput} << k;
#endif
    return bits;
}

// The automaton over [q, q + n), with the shift from an entry to its row offset a constant so
// that a step is a load, a shift and an add (no shift when entries are row offsets; states
// are held as size_t so that no zero-extension is needed). Groups of `chains` parts of
// constant length run side by side, each part but the first started `warmup` bytes early;
// constant offsets keep every chain's state in a register. Each 64 bytes of every part have
// their output bits taken while the entries are still in the nearest cache. The rest after
// the last whole group continues the last part.
template <std::uint32_t shift, bool wide>
std::uint32_t runChains(const ForwardAutomaton::Entry* next, const std::uint8_t* classOf, const unsigned char* q,
                        std::size_t n, std::size_t warmup, std::uint32_t firstOutput,
                        ForwardAutomaton::Entry* entries, std::uint64_t* outputs) {
    constexpr std::size_t parts = ForwardAutomaton::chains;
    constexpr std::size_t partLength = ForwardAutomaton::group / parts;
    static_assert(partLength % 64 == 0);
    auto step = [&](std::size_t x, unsigned char c) { return std::size_t{next[(x << shift) + classOf[c]]}; };
    std::size_t last = 0;
    std::size_t k = 0;
    for (; k + ForwardAutomaton::group <= n; k += ForwardAutomaton::group) {
        const unsigned char* g = q + k;
        ForwardAutomaton::Entry* out = entries + k;
        std::size_t x[parts] = {last};
        for (std::size_t t = partLength - warmup; t < partLength; ++t)
            for (std::size_t j = 1; j < parts; ++j) x[j] = step(x[j], g[t + (j - 1) * partLength]);
        for (std::size_t t0 = 0; t0 < partLength; t0 += 64) {
            for (std::size_t t = t0; t < t0 + 64; ++t) {
                for (std::size_t j = 0; j < parts; ++j) {
                    x[j] = step(x[j], g[t + j * partLength]);
                    out[t + j * partLength] = static_cast<ForwardAutomaton::Entry>(x[j]);
                }
            }
            for (std::size_t j = 0; j < parts; ++j)
                outputs[(k + t0 + j * partLength) / 64] = outputBits<wide>(out + t0 + j * partLength, firstOutput);
        }
        last = x[parts - 1];
    }
    for (std::size_t r = k; r < n; ++r) {
        last = step(last, q[r]);
        entries[r] = static_cast<ForwardAutomaton::Entry>(last);
    }
    for (std::size_t r = k; r < n; r += 64) {
        std::uint64_t bits = outputBits<wide>(entries + r, firstOutput);
        if (n - r < 64) bits &= (std::uint64_t{1} << (n - r)) - 1;
        outputs[r / 64] = bits;
    }
    return static_cast<std::uint32_t>(last);
}

}  // namespace

std::size_t ForwardAutomaton::run(const unsigned char* bytes, std::size_t from, std::size_t to, Entry* entries,
                                  std::uint64_t* outputs) const {
    assert(!empty() && from <= to);
    auto chainsOf = [&]<std::uint32_t shift, bool wide = false>() {
        return runChains<shift, wide>(next_.data(), classOf_.data(), bytes + from, to - from, warmup_, firstOutput_,
                                      entries, outputs);
    };
    std::uint32_t last = 0;
    // Unscaled entries are states, below maxStates = 1 << 15; scaled ones may not be.
    static_assert(maxStates <= std::size_t{1} << 15);
    switch (classShift_ - entryShift_) {
    case 0:
        last = wideEntries_ ? chainsOf.operator()<0, true>() : chainsOf.operator()<0>();
        break;
    case 1: last = chainsOf.operator()<1>(); break;
    case 2: last = chainsOf.operator()<2>(); break;
    case 3: last = chainsOf.operator()<3>(); break;
    case 4: last = chainsOf.operator()<4>(); break;
    case 5: last = chainsOf.operator()<5>(); break;
    case 6: last = chainsOf.operator()<6>(); break;
    case 7: last = chainsOf.operator()<7>(); break;
    case 8: last = chainsOf.operator()<8>(); break;
    default: std::abort();  // the constructor keeps classes to 256
    }
    return depth(stateOf(static_cast<Entry>(last)));
}
