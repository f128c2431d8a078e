// Building the two tries and the reversed automaton from the table, the plain-byte scan, the
// capped forward walk and the right-to-left window.
#include "translator/matcher.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "translator/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRELVIX_HAVE_AVX2_SCAN 1
#endif

namespace {

struct Pattern {
    const ByteString* bytes;
    Matcher::PatternId id;
};

// Builds a trie breadth first from distinct strings in ascending byte order: the strings below
// a node form one contiguous range, and its shortest (the node's own string, if present)
// stands first. Nodes are numbered in breadth-first order. `second` asks for the 65536-wide
// second level; `fail` and `depth`, when given, receive the automaton's fail links and each
// node's depth.
Matcher::Trie buildTrie(const std::vector<Pattern>& sorted, bool second, std::vector<std::uint32_t>* fail,
                        std::vector<std::uint16_t>* depth) {
    struct Range {
        std::uint32_t lo, hi, depth;
    };
    Matcher::Trie trie;
    std::size_t totalBytes = 0;
    for (const Pattern& p : sorted) totalBytes += p.bytes->size();
    std::size_t slotCount = 16;
    while (slotCount < 2 * totalBytes) slotCount *= 2;
    trie.slots.assign(slotCount, 0);
    trie.slotMask = static_cast<std::uint32_t>(slotCount - 1);
    if (second) {
        trie.secondNext.reset(static_cast<std::uint32_t*>(std::calloc(65536, sizeof(std::uint32_t))));
        if (!trie.secondNext) throw std::bad_alloc();
    }

    std::vector<Range> ranges;
    trie.terminal.push_back(Matcher::noMatch);
    ranges.push_back({0, static_cast<std::uint32_t>(sorted.size()), 0});
    if (fail) fail->assign(1, 0);
    for (std::uint32_t u = 0; u < trie.terminal.size(); ++u) {
        Range r = ranges[u];
        std::uint32_t k = r.lo;
        if (k < r.hi && sorted[k].bytes->size() == r.depth) ++k;  // the node's own string
        while (k < r.hi) {
            const ByteString& first = *sorted[k].bytes;
            unsigned char c = first[r.depth];
            std::uint32_t end = k + 1;
            while (end < r.hi && (*sorted[end].bytes)[r.depth] == c) ++end;
            auto v = static_cast<std::uint32_t>(trie.terminal.size());
            trie.terminal.push_back(first.size() == r.depth + 1 ? sorted[k].id : Matcher::noMatch);
            ranges.push_back({k, end, r.depth + 1});
            trie.addEdge(u, c, v);
            if (second && r.depth == 1) trie.secondNext[first[0] * 256u + c] = v;
            if (fail) {
                std::uint32_t link = 0;
                if (u != 0) {
                    // fail[u] is shallower than u, so its children already exist.
                    for (std::uint32_t f = (*fail)[u];; f = (*fail)[f]) {
                        if (std::uint32_t w = trie.child(f, c)) {
                            link = w;
                            break;
                        }
                        if (f == 0) break;
                    }
                }
                fail->push_back(link);
            }
            k = end;
        }
    }
    if (depth) {
        depth->resize(ranges.size());
        for (std::size_t v = 0; v < ranges.size(); ++v) (*depth)[v] = static_cast<std::uint16_t>(ranges[v].depth);
    }
    return trie;
}

const unsigned char* scanTable(const unsigned char* p, const unsigned char* end,
                               const std::array<bool, 256>& starts) {
    while (end - p >= 8) {
        if (starts[p[0]] | starts[p[1]] | starts[p[2]] | starts[p[3]] | starts[p[4]] |
            starts[p[5]] | starts[p[6]] | starts[p[7]])
            break;
        p += 8;
    }
    while (p < end && !starts[*p]) ++p;
    return p;
}

#if defined(__SSE2__)
template <int count>
const unsigned char* scanFew(const unsigned char* p, const unsigned char* end,
                             const std::array<unsigned char, 8>& bytes) {
    __m128i wanted[count];
    for (int i = 0; i < count; ++i) wanted[i] = _mm_set1_epi8(static_cast<char>(bytes[i]));
    while (end - p >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(block, wanted[0]);
        for (int i = 1; i < count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, wanted[i]));
        if (int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    while (p < end) {
        for (int i = 0; i < count; ++i)
            if (*p == bytes[i]) return p;
        ++p;
    }
    return p;
}
#endif

#if defined(__SSE2__)
template <int count>
std::uint64_t maskNarrow(const unsigned char* p, const std::array<unsigned char, 8>& bytes) {
    __m128i wanted[count];
    for (int i = 0; i < count; ++i) wanted[i] = _mm_set1_epi8(static_cast<char>(bytes[i]));
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        __m128i hit = _mm_cmpeq_epi8(block, wanted[0]);
        for (int i = 1; i < count; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, wanted[i]));
        mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hit))} << (16 * part);
    }
    return mask;
}

#if defined(TRELVIX_HAVE_AVX2_SCAN)
template <int count>
__attribute__((target("avx2"))) std::uint64_t maskWide(const unsigned char* p,
                                                      const std::array<unsigned char, 8>& bytes) {
    __m256i wanted[count];
    for (int i = 0; i < count; ++i) wanted[i] = _mm256_set1_epi8(static_cast<char>(bytes[i]));
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i hitLow = _mm256_cmpeq_epi8(low, wanted[0]);
    __m256i hitHigh = _mm256_cmpeq_epi8(high, wanted[0]);
    for (int i = 1; i < count; ++i) {
        hitLow = _mm256_or_si256(hitLow, _mm256_cmpeq_epi8(low, wanted[i]));
        hitHigh = _mm256_or_si256(hitHigh, _mm256_cmpeq_epi8(high, wanted[i]));
    }
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hitLow))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hitHigh))} << 32;
}
#endif

template <int count>
std::uint64_t (*pickMask(bool wide))(const unsigned char*, const std::array<unsigned char, 8>&) {
#if defined(TRELVIX_HAVE_AVX2_SCAN)
    if (wide) return &maskWide<count>;
#endif
    (void)wide;
    return &maskNarrow<count>;
}
#endif

#if defined(TRELVIX_HAVE_AVX2_SCAN)
// The same scan 32 bytes at a time, for processors that have AVX2 (checked at run time).
template <int count>
__attribute__((target("avx2"))) const unsigned char* scanFewWide(const unsigned char* p, const unsigned char* end,
                                                                  const std::array<unsigned char, 8>& bytes) {
    __m256i wanted[count];
    for (int i = 0; i < count; ++i) wanted[i] = _mm256_set1_epi8(static_cast<char>(bytes[i]));
    while (end - p >= 32) {
        __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i hit = _mm256_cmpeq_epi8(block, wanted[0]);
        for (int i = 1; i < count; ++i) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(block, wanted[i]));
        if (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hit))) return p + __builtin_ctz(mask);
        p += 32;
    }
    return scanFew<count>(p, end, bytes);
}

template <int count>
const unsigned char* scanFewBest(const unsigned char* p, const unsigned char* end,
                                 const std::array<unsigned char, 8>& bytes, bool wide) {
    return wide ? scanFewWide<count>(p, end, bytes) : scanFew<count>(p, end, bytes);
}
#elif defined(__SSE2__)
template <int count>
const unsigned char* scanFewBest(const unsigned char* p, const unsigned char* end,
                                 const std::array<unsigned char, 8>& bytes, bool) {
    return scanFew<count>(p, end, bytes);
}
#endif

}  // namespace

void Matcher::Trie::addEdge(std::uint32_t node, unsigned char c, std::uint32_t target) {
    if (node == 0) {
        rootNext[c] = target;
        return;
    }
    std::uint32_t at = hash(node, c);
    while (slots[at] != 0) at = (at + 1) & slotMask;
    slots[at] = (std::uint64_t{node} << 8 | c) << 32 | target;
}

Matcher::Matcher(const SubstitutionTable& table, Choice choice) {
    assert(std::is_sorted(table.fromSeq.begin(), table.fromSeq.end(), byteOrderLess));
    // Each distinct from-sequence keeps the to-sequence of its first pair in table order.
    std::vector<Pattern> forwardPatterns;
    for (int i = 0; i < table.pairCount; ++i) {
        const ByteString& from = table.fromSeq[i];
        assert(!from.empty());
        if (i > 0 && from == table.fromSeq[i - 1]) continue;
        auto id = static_cast<PatternId>(patterns_.size());
        forwardPatterns.push_back({&from, id});
        patterns_.push_back({static_cast<std::uint32_t>(replacements_.size()),
                             static_cast<std::uint16_t>(table.toSeq[i].size()), static_cast<std::uint16_t>(from.size())});
        longest_ = std::max(longest_, from.size());
        replacements_.insert(replacements_.end(), table.toSeq[i].begin(), table.toSeq[i].end());
        startsSequence_[from[0]] = true;
    }
    const bool wantAutomaton = choice != Choice::walkOnly;
    std::vector<std::uint32_t> forwardFail;
    // Slack after the last replacement, for the translator's fixed-size copies.
    replacements_.resize(replacements_.size() + copySlack);
    forward_ = buildTrie(forwardPatterns, longest_ >= 2, wantAutomaton ? &forwardFail : nullptr,
                         wantAutomaton ? &depth_ : nullptr);

    std::vector<ByteString> reversedBytes;
    reversedBytes.reserve(forwardPatterns.size());
    for (const Pattern& p : forwardPatterns) reversedBytes.emplace_back(p.bytes->rbegin(), p.bytes->rend());
    std::vector<Pattern> reversedPatterns;
    for (const Pattern& p : forwardPatterns) reversedPatterns.push_back({&reversedBytes[p.id], p.id});
    std::sort(reversedPatterns.begin(), reversedPatterns.end(),
              [](const Pattern& a, const Pattern& b) { return byteOrderLess(*a.bytes, *b.bytes); });
    reversed_ = buildTrie(reversedPatterns, false, &fail_, nullptr);
    // Outputs along the fail links are shorter than the state's own string: the shortest is
    // the last one on the chain.
    shortest_.assign(reversed_.terminal.size(), noMatch);
    for (std::size_t v = 1; v < shortest_.size(); ++v) {
        PatternId viaLink = shortest_[fail_[v]];
        shortest_[v] = viaLink != noMatch ? viaLink : reversed_.terminal[v];
    }
    for (int c = 0; c < 256; ++c) {
        if (!startsSequence_[c]) continue;
        if (startByteCount_ < static_cast<int>(startBytes_.size()))
            startBytes_[startByteCount_] = static_cast<unsigned char>(c);
        ++startByteCount_;
    }
    if (startByteCount_ == 0) {
        scanKind_ = ScanKind::none;
    } else if (startByteCount_ == 1) {
        scanKind_ = ScanKind::single;
    } else if (startByteCount_ <= static_cast<int>(startBytes_.size())) {
#if defined(__SSE2__)
        scanKind_ = ScanKind::few;
#else
        scanKind_ = ScanKind::table;
#endif
    } else {
        scanKind_ = ScanKind::table;
    }
#if defined(TRELVIX_HAVE_AVX2_SCAN)
    wideScan_ = processorHasAvx2();
#endif
#if defined(__SSE2__)
    switch (startByteCount_) {
    case 1: startMask_ = pickMask<1>(wideScan_); break;
    case 2: startMask_ = pickMask<2>(wideScan_); break;
    case 3: startMask_ = pickMask<3>(wideScan_); break;
    case 4: startMask_ = pickMask<4>(wideScan_); break;
    case 5: startMask_ = pickMask<5>(wideScan_); break;
    case 6: startMask_ = pickMask<6>(wideScan_); break;
    case 7: startMask_ = pickMask<7>(wideScan_); break;
    case 8: startMask_ = pickMask<8>(wideScan_); break;
    default: break;
    }
#endif
    if (wantAutomaton) buildAutomaton(forwardFail, choice == Choice::automaton);
}

const unsigned char* Matcher::skipPlain(const unsigned char* from, const unsigned char* end) const {
    switch (scanKind_) {
    case ScanKind::none:
        return end;
    case ScanKind::single: {
        const void* at = std::memchr(from, startBytes_[0], static_cast<std::size_t>(end - from));
        return at ? static_cast<const unsigned char*>(at) : end;
    }
    case ScanKind::few:
#if defined(__SSE2__)
        switch (startByteCount_) {
        case 2: return scanFewBest<2>(from, end, startBytes_, wideScan_);
        case 3: return scanFewBest<3>(from, end, startBytes_, wideScan_);
        case 4: return scanFewBest<4>(from, end, startBytes_, wideScan_);
        case 5: return scanFewBest<5>(from, end, startBytes_, wideScan_);
        case 6: return scanFewBest<6>(from, end, startBytes_, wideScan_);
        case 7: return scanFewBest<7>(from, end, startBytes_, wideScan_);
        default: return scanFewBest<8>(from, end, startBytes_, wideScan_);
        }
#endif
        [[fallthrough]];
    case ScanKind::table:
        break;
    }
    return scanTable(from, end, startsSequence_);
}

void Matcher::fillWindow(const unsigned char* at, std::size_t count, const unsigned char* stop,
                         PatternId* shortest) const {
    assert(at + count <= stop);
    std::uint32_t state = 0;
    auto step = [&](unsigned char c) {
        for (;;) {
            if (std::uint32_t next = reversed_.child(state, c)) {
                state = next;
                return;
            }
            if (state == 0) return;
            state = fail_[state];
        }
    };
    for (const unsigned char* q = stop; q > at + count;) step(*--q);
    for (std::size_t k = count; k > 0;) {
        step(at[--k]);
        shortest[k] = shortest_[state];
    }
}

void Matcher::buildAutomaton(const std::vector<std::uint32_t>& fail, bool forced) {
    // Byte classes: every byte of some from-sequence its own, all others class 0, which leads
    // back to the root from every state. When every byte value occurs in a from-sequence there
    // is no such byte and no class 0 of that kind: byte 0 takes class 0 like any other. So
    // there are at most 256 classes, a class fits in 8 bits and a row is at most 256 wide.
    std::array<bool, 256> used{};
    for (int c = 0; c < 256; ++c)
        if (forward_.rootNext[c]) used[c] = true;
    for (const std::uint64_t slot : forward_.slots)
        if (slot) used[(slot >> 32) & 0xFF] = true;
    const bool plainClass = !std::all_of(used.begin(), used.end(), [](bool u) { return u; });
    std::size_t classCount = plainClass ? 1 : 0;
    for (int c = 0; c < 256; ++c) {
        classOf_[c] = 0;
        if (!used[c]) continue;
        assert(classCount < 256);
        classOf_[c] = static_cast<std::uint8_t>(classCount++);
    }
    assert(classCount <= 256);
    // A power of two, so that a state is its row's offset shifted.
    std::size_t classes = 1;
    while (classes < classCount) classes *= 2;
    classShift_ = static_cast<std::uint32_t>(__builtin_ctzll(classes));
    assert(classShift_ <= maxClassShift);
    const std::size_t states = forward_.terminal.size();
    if (states > maxStates || (!forced && (startByteCount_ <= static_cast<int>(startBytes_.size()) ||
                                           states * classes * sizeof(Entry) > automatonBudget))) {
        std::vector<std::uint16_t>().swap(depth_);
        return;
    }
    assert(states <= maxStates);
    forwardFail_ = fail;
    // A state has an output when a from-sequence ends there: its own or one along its links.
    std::vector<bool> output(states, false);
    stateInfo_.resize(states);
    for (std::size_t v = 0; v < states; ++v) {
        output[v] = v != 0 && (forward_.terminal[v] != noMatch || output[fail[v]]);
        const PatternId terminal = forward_.terminal[v];
        static_assert(SubstitutionTable::longestSequence < 0x200, "depths and replacement lengths take 9 bits");
        assert(replacements_.size() < 0x40000000);
        std::uint64_t info = std::uint64_t{terminal} << 48 | depth_[v];
        if (terminal != noMatch) {
            const PatternInfo& pattern = patterns_[terminal];
            info |= std::uint64_t{pattern.replacementStart} << 18 | std::uint64_t{pattern.replacementLength} << 9;
        }
        stateInfo_[v] = info;
    }
    std::vector<std::uint16_t>().swap(depth_);
    auto entry = [&](std::uint32_t target) {
        return static_cast<Entry>(target << 1 | (output[target] ? 1u : 0u));
    };
    // Each node's parent and the byte of its edge, from the root's table and the edge slots.
    std::vector<std::uint32_t> parent(states, 0);
    std::vector<unsigned char> via(states, 0);
    for (int c = 0; c < 256; ++c)
        if (const std::uint32_t v = forward_.rootNext[c]) via[v] = static_cast<unsigned char>(c);
    for (const std::uint64_t slot : forward_.slots) {
        if (slot == 0) continue;
        const auto v = static_cast<std::uint32_t>(slot);
        parent[v] = static_cast<std::uint32_t>(slot >> 40);
        via[v] = static_cast<unsigned char>(slot >> 32);
    }
    // A row is its fail state's row (which comes earlier in breadth-first order, so it is
    // complete) with the state's own edges put in; the root's row leads back to the root
    // except along its edges. Class 0 of the bytes outside the table thus stays 0 everywhere.
    // Breadth-first numbering gives each node's children as the next run of nodes.
    next_.assign(states * classes, 0);
    std::uint32_t child = 1;
    for (std::uint32_t v = 0; v < states; ++v) {
        Entry* row = next_.data() + std::size_t{v} * classes;
        if (v != 0) {
            assert(fail[v] < v);
            std::copy_n(next_.data() + std::size_t{fail[v]} * classes, classes, row);
        }
        for (; child < states && parent[child] == v; ++child) row[classOf_[via[child]]] = entry(child);
    }
    assert(child == states);
}

namespace {

// The automaton over [q, q + n), with the row width a constant so that a step is a load, a
// shift and an add. Groups of `parts` parts of constant length run side by side, each part
// but the first started `warmup` bytes early (its state depends only on that many bytes before
// it); constant offsets keep every chain's state in a register. The rest continues the last
// part.
template <std::uint32_t shift>
std::uint32_t markParts(const Matcher::Entry* next, const std::uint8_t* classOf, const unsigned char* q,
                        std::size_t n, std::size_t warmup, Matcher::Entry* entries) {
    constexpr std::size_t parts = Matcher::markChains;
    constexpr std::size_t partLength = Matcher::markGroup / parts;
    static_assert(partLength > SubstitutionTable::longestSequence);
    auto step = [&](std::uint32_t x, unsigned char c) { return std::uint32_t{next[(x >> 1 << shift) + classOf[c]]}; };
    std::uint32_t last = 0;
    std::size_t k = 0;
    for (; k + Matcher::markGroup <= n; k += Matcher::markGroup) {
        const unsigned char* g = q + k;
        Matcher::Entry* out = entries + k;
        std::uint32_t x[parts] = {last};
        for (std::size_t t = partLength - warmup; t < partLength; ++t)
            for (std::size_t j = 1; j < parts; ++j) x[j] = step(x[j], g[t + (j - 1) * partLength]);
        for (std::size_t t = 0; t < partLength; ++t) {
            for (std::size_t j = 0; j < parts; ++j) {
                x[j] = step(x[j], g[t + j * partLength]);
                out[t + j * partLength] = static_cast<Matcher::Entry>(x[j]);
            }
        }
        last = x[parts - 1];
    }
    for (; k < n; ++k) {
        last = step(last, q[k]);
        entries[k] = static_cast<Matcher::Entry>(last);
    }
    return last;
}

}  // namespace

void Matcher::markStates(const unsigned char* base, std::size_t from, std::size_t to, Entry* entries,
                         std::size_t& depthAtEnd) const {
    assert(hasAutomaton());
    const std::size_t warmup = longest_ > 0 ? longest_ - 1 : 0;
    auto run = [&]<std::uint32_t shift>() {
        return markParts<shift>(next_.data(), classOf_.data(), base + from, to - from, warmup, entries);
    };
    std::uint32_t last = 0;
    switch (classShift_) {
    case 0: last = run.operator()<0>(); break;
    case 1: last = run.operator()<1>(); break;
    case 2: last = run.operator()<2>(); break;
    case 3: last = run.operator()<3>(); break;
    case 4: last = run.operator()<4>(); break;
    case 5: last = run.operator()<5>(); break;
    case 6: last = run.operator()<6>(); break;
    case 7: last = run.operator()<7>(); break;
    case maxClassShift: last = run.operator()<maxClassShift>(); break;
    default: assert(!"a row width the automaton is never built with"); break;
    }
    depthAtEnd = depthOf(static_cast<Entry>(last));
}

std::uint64_t Matcher::outputMask(const Entry* entries, std::size_t count) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    // The output bit of sixteen entries to the sign of sixteen bytes.
    for (std::size_t k = 0; k < 64; k += 16) {
        __m128i low = _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + k)), 15);
        __m128i high = _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + k + 8)), 15);
        bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)))} << k;
    }
#else
    for (std::size_t k = 0; k < 64; ++k) bits |= std::uint64_t{entries[k] & 1u} << k;
#endif
    return count >= 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
}
