// Building the two tries and the reversed automaton from the table, the plain-byte scan, the
// capped forward walk and the right-to-left window.
#include "translator/matcher.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct Pattern {
    const ByteString* bytes;
    Matcher::PatternId id;
};

// Builds a trie breadth first from distinct strings in ascending byte order: the strings below
// a node form one contiguous range, and its shortest (the node's own string, if present)
// stands first. When `fail` is given, also computes the automaton's fail links and, per state,
// the shortest output along them.
Matcher::Trie buildTrie(const std::vector<Pattern>& sorted, std::vector<std::uint32_t>* fail,
                        std::vector<Matcher::PatternId>* shortest) {
    struct Range {
        std::uint32_t lo, hi, depth;
    };
    Matcher::Trie trie;
    std::vector<Range> ranges;
    trie.nodes.push_back({});
    ranges.push_back({0, static_cast<std::uint32_t>(sorted.size()), 0});
    if (fail) {
        fail->assign(1, 0);
        shortest->assign(1, Matcher::noMatch);
    }
    for (std::uint32_t u = 0; u < trie.nodes.size(); ++u) {
        Range r = ranges[u];
        std::uint32_t k = r.lo;
        if (k < r.hi && sorted[k].bytes->size() == r.depth) ++k;  // the node's own string
        trie.nodes[u].firstEdge = static_cast<std::uint32_t>(trie.edgeByte.size());
        while (k < r.hi) {
            unsigned char c = (*sorted[k].bytes)[r.depth];
            std::uint32_t end = k + 1;
            while (end < r.hi && (*sorted[end].bytes)[r.depth] == c) ++end;
            auto v = static_cast<std::uint32_t>(trie.nodes.size());
            Matcher::Trie::Node node;
            if (sorted[k].bytes->size() == r.depth + 1) node.terminal = sorted[k].id;
            trie.nodes.push_back(node);
            ranges.push_back({k, end, r.depth + 1});
            trie.edgeByte.push_back(c);
            trie.edgeTarget.push_back(v);
            ++trie.nodes[u].edgeCount;
            if (u == 0) trie.rootNext[c] = v;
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
                // Outputs along the fail links are shorter than the state's own string.
                Matcher::PatternId viaLink = (*shortest)[link];
                shortest->push_back(viaLink != Matcher::noMatch ? viaLink : node.terminal);
            }
            k = end;
        }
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

}  // namespace

std::uint32_t Matcher::Trie::child(std::uint32_t node, unsigned char c) const {
    if (node == 0) return rootNext[c];
    const Node& n = nodes[node];
    const std::uint8_t* first = edgeByte.data() + n.firstEdge;
    const std::uint8_t* last = first + n.edgeCount;
    const std::uint8_t* at;
    if (n.edgeCount <= 8) {
        at = first;
        while (at < last && *at < c) ++at;
    } else {
        at = std::lower_bound(first, last, c);
    }
    return at < last && *at == c ? edgeTarget[n.firstEdge + (at - first)] : 0;
}

Matcher::Matcher(const SubstitutionTable& table) {
    assert(std::is_sorted(table.fromSeq.begin(), table.fromSeq.end(), byteOrderLess));
    // Each distinct from-sequence keeps the to-sequence of its first pair in table order.
    std::vector<Pattern> forwardPatterns;
    replacementStart_.push_back(0);
    for (int i = 0; i < table.pairCount; ++i) {
        const ByteString& from = table.fromSeq[i];
        assert(!from.empty());
        if (i > 0 && from == table.fromSeq[i - 1]) continue;
        auto id = static_cast<PatternId>(patternLength_.size());
        forwardPatterns.push_back({&from, id});
        patternLength_.push_back(from.size());
        longest_ = std::max(longest_, from.size());
        replacements_.insert(replacements_.end(), table.toSeq[i].begin(), table.toSeq[i].end());
        replacementStart_.push_back(replacements_.size());
        startsSequence_[from[0]] = true;
    }
    forward_ = buildTrie(forwardPatterns, nullptr, nullptr);

    std::vector<ByteString> reversedBytes;
    reversedBytes.reserve(forwardPatterns.size());
    for (const Pattern& p : forwardPatterns) reversedBytes.emplace_back(p.bytes->rbegin(), p.bytes->rend());
    std::vector<Pattern> reversedPatterns;
    for (const Pattern& p : forwardPatterns) reversedPatterns.push_back({&reversedBytes[p.id], p.id});
    std::sort(reversedPatterns.begin(), reversedPatterns.end(),
              [](const Pattern& a, const Pattern& b) { return byteOrderLess(*a.bytes, *b.bytes); });
    reversed_ = buildTrie(reversedPatterns, &fail_, &shortest_);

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
        case 2: return scanFew<2>(from, end, startBytes_);
        case 3: return scanFew<3>(from, end, startBytes_);
        case 4: return scanFew<4>(from, end, startBytes_);
        case 5: return scanFew<5>(from, end, startBytes_);
        case 6: return scanFew<6>(from, end, startBytes_);
        case 7: return scanFew<7>(from, end, startBytes_);
        default: return scanFew<8>(from, end, startBytes_);
        }
#endif
        [[fallthrough]];
    case ScanKind::table:
        break;
    }
    return scanTable(from, end, startsSequence_);
}

Matcher::WalkResult Matcher::walk(const unsigned char* at, const unsigned char* end) const {
    std::uint32_t node = 0;
    for (std::size_t depth = 0;; ++depth) {
        PatternId terminal = forward_.nodes[node].terminal;
        if (terminal != noMatch) return {terminal, true};
        if (depth == walkCap) return {noMatch, false};
        if (at + depth >= end) return {noMatch, true};
        node = forward_.child(node, at[depth]);
        if (node == 0) return {noMatch, true};
    }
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
