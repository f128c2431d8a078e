// A trie of distinct byte strings, each node numbered breadth first and knowing the pair (the
// table index) whose string ends there. Its edges live in one open-addressing hash table keyed
// by (node, byte), the root's in a 256-wide table, so a step is one or two loads whatever the
// fan-out. Node 0 is the root; 0 also means "no child", since the root is nobody's child.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/substitution_table.h"

using PairIndex = std::uint16_t;
inline constexpr PairIndex noPair = 0xFFFF;
static_assert(SubstitutionTable::capacity < noPair, "a pair index and noPair fit 16 bits");

struct Trie {
    std::vector<PairIndex> terminal;  // per node: the pair whose string ends there, or noPair
    std::array<std::uint32_t, 256> rootNext{};
    std::vector<std::uint64_t> slots;  // key (node * 256 + byte) above, child below
    std::uint32_t slotMask = 0;

    std::uint32_t child(std::uint32_t node, unsigned char c) const {
        if (node == 0) return rootNext[c];
        const std::uint64_t key = (std::uint64_t{node} << 8 | c) << 32;
        for (std::uint32_t at = hash(node, c);; at = (at + 1) & slotMask) {
            const std::uint64_t slot = slots[at];
            if ((slot & ~std::uint64_t{0xFFFFFFFF}) == key) return static_cast<std::uint32_t>(slot);
            if (slot == 0) return 0;
        }
    }
    std::uint32_t hash(std::uint32_t node, unsigned char c) const {
        return ((node << 8 | c) * 0x9E3779B1u >> 7) & slotMask;
    }
    void addEdge(std::uint32_t node, unsigned char c, std::uint32_t target);
};

struct TrieString {
    const ByteString* bytes;
    PairIndex pair;
};

// Builds the trie from distinct non-empty strings in ascending byte order. `fail` and `depth`,
// when given, receive per node the Aho-Corasick fail link (the longest proper suffix that is
// also a node) and the length of the node's string.
Trie buildTrie(const std::vector<TrieString>& sorted, std::vector<std::uint32_t>* fail,
               std::vector<std::uint16_t>* depth);
