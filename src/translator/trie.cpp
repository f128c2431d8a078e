// Building a trie breadth first: the strings below a node form one contiguous range of the
// sorted input, and the node's own string, if present, stands first in it.
#include "translator/trie.h"

#include <cassert>

void Trie::addEdge(std::uint32_t node, unsigned char c, std::uint32_t target) {
    if (node == 0) {
        rootNext[c] = target;
        return;
    }
    std::uint32_t at = hash(node, c);
    while (slots[at] != 0) at = (at + 1) & slotMask;
    slots[at] = (std::uint64_t{node} << 8 | c) << 32 | target;
}

Trie buildTrie(const std::vector<TrieString>& sorted, std::vector<std::uint32_t>* fail,
               std::vector<std::uint16_t>* depth) {
    struct Range {
        std::uint32_t lo, hi, depth;
    };
    Trie trie;
    std::size_t totalBytes = 0;
    for (const TrieString& s : sorted) totalBytes += s.bytes->size();
    std::size_t slotCount = 16;
    while (slotCount < 2 * totalBytes) slotCount *= 2;
    trie.slots.assign(slotCount, 0);
    trie.slotMask = static_cast<std::uint32_t>(slotCount - 1);

    // At most one node a byte besides the root: room for all of them at once.
    std::vector<Range> ranges;
    ranges.reserve(totalBytes + 1);
    trie.terminal.reserve(totalBytes + 1);
    trie.terminal.push_back(noPair);
    ranges.push_back({0, static_cast<std::uint32_t>(sorted.size()), 0});
    if (fail) {
        fail->reserve(totalBytes + 1);
        fail->assign(1, 0);
    }
    for (std::uint32_t u = 0; u < trie.terminal.size(); ++u) {
        Range r = ranges[u];
        std::uint32_t k = r.lo;
        if (k < r.hi && sorted[k].bytes->size() == r.depth) ++k;  // the node's own string
        while (k < r.hi) {
            const ByteString& first = *sorted[k].bytes;
            assert(first.size() > r.depth);
            unsigned char c = first[r.depth];
            std::uint32_t end = k + 1;
            while (end < r.hi && (*sorted[end].bytes)[r.depth] == c) ++end;
            auto v = static_cast<std::uint32_t>(trie.terminal.size());
            trie.terminal.push_back(first.size() == r.depth + 1 ? sorted[k].pair : noPair);
            ranges.push_back({k, end, r.depth + 1});
            trie.addEdge(u, c, v);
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
