// The matcher: built once from the substitution table, it tells for a position of the input
// which pair applies there: the first pair in table order whose from-sequence occurs there
// completely. The table is in ascending byte order, so that is the shortest from-sequence
// occurring at the position, and of equal ones the pair with the lowest index.
//
// Cost per input byte does not depend on the number of pairs and stays linear for any table.
// Tables with few start bytes (the usual case):
// - plain bytes (those that begin no from-sequence) are skipped in bulk (memchr for one start
//   byte, 16- or 32-byte compares for up to eight, an unrolled flag-table loop otherwise);
// - at a start byte a forward trie of the distinct from-sequences is walked from the position;
//   the first terminal node reached is the answer, a missing child means no match. The walk
//   gives up after walkCap bytes, so one position costs at most walkCap steps;
// - a walk that gives up switches to a window: an Aho-Corasick automaton of the reversed
//   from-sequences runs once right to left over the window plus longest-1 bytes and gives for
//   every position of the window the shortest from-sequence starting there (each state keeps
//   the shortest output along its suffix links). That costs a constant per byte (amortised
//   fail links), so a table built to defeat the walk (a long sequence that almost occurs
//   everywhere) costs no more than walkCap + a constant per byte.
// Tables with many start bytes, on input where they are frequent: a forward Aho-Corasick
// automaton as a full transition table over byte classes (when it has at most maxStates states
// and fits automatonBudget) finds every position where a from-sequence ends, in eight
// interleaved chains of loads. Its entries are 16 bits (the target state and an output bit), so
// that the table of a few hundred short words (about 120 KiB) stays in the near caches and a
// section's entries take half the room; larger tables keep to walks and windows. Where one
// ends, the only positions that can begin an occurrence ending there or later are the state's
// string and its suffix links; a terminal one is the answer, any other is walked on from its node
// (capped as above). Each position is looked at a bounded number of times: linear again.
// Both tries keep their edges in one open-addressing hash table keyed by (node, byte), the
// root's children in a 256-wide table and the forward trie's second level in a 65536-wide one,
// so a step is one or two loads whatever the fan-out, and the largest table (512 pairs of 256
// bytes, about 131 000 nodes a trie) takes about 6 MiB in all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "definition/substitution_table.h"

class Matcher {
public:
    using PatternId = std::uint16_t;
    static constexpr PatternId noMatch = 0xFFFF;
    static constexpr std::size_t walkCap = 16;
    static_assert(walkCap >= 2, "the walk takes the first two levels by direct lookup");
    // Readable bytes after the last replacement, so that short copies can be of fixed size.
    static constexpr std::size_t copySlack = 64;

    // Which of the two ways to find the start bytes' matches the matcher offers: the walk
    // always, the automaton when the table has more start bytes than the fast scan handles
    // and the automaton fits its budget (or always, or never, for tests).
    enum class Choice { automatic, automaton, walkOnly };
    static constexpr std::size_t automatonBudget = std::size_t{2} << 20;
    using Entry = std::uint16_t;  // state << 1 | output

    explicit Matcher(const SubstitutionTable& table, Choice choice = Choice::automatic);

    std::size_t longest() const { return longest_; }  // 0 for an empty table
    std::size_t patternCount() const { return patterns_.size(); }

    bool startsSequence(unsigned char c) const { return startsSequence_[c]; }
    // For one to eight start bytes: a bit for each of the 64 bytes from `at` (all readable),
    // set where the byte begins a from-sequence. A caller keeps the mask from one start byte
    // to the next instead of scanning again.
    bool hasStartMask() const { return startMask_ != nullptr; }
    std::uint64_t startMask(const unsigned char* at) const { return startMask_(at, startBytes_); }
    // The first byte at or after `from` that begins a from-sequence, or `end`.
    const unsigned char* skipPlain(const unsigned char* from, const unsigned char* end) const;

    struct WalkResult {
        PatternId id;  // noMatch when nothing occurs at the position
        bool decided;  // false when the walk was cut off after walkCap bytes
    };
    // The forward walk at `at`, reading no byte at or after `end` (bytes beyond it count as
    // absent: no from-sequence that needs them occurs).
    WalkResult walk(const unsigned char* at, const unsigned char* end) const;

    // For k < count, shortest[k] := the shortest from-sequence that occurs at at+k and lies
    // wholly before `stop`. The caller keeps stop >= at + count + longest() - 1 unless `stop`
    // is the end of the input, so that the answers are exact.
    void fillWindow(const unsigned char* at, std::size_t count, const unsigned char* stop,
                    PatternId* shortest) const;

    // The forward automaton for tables with many start bytes: a full transition table over
    // byte classes, one load a byte, that tells where from-sequences end. Offered when it has
    // at most maxStates states and fits automatonBudget.
    bool hasAutomaton() const { return !next_.empty(); }

    // The automaton's entry for every position of [from, to), the automaton started at
    // `from`, written to entries[0 .. to-from). Its state depends only on the last longest()
    // bytes, so the range is run in groups of markGroup bytes, each cut into markChains parts run
    // side by side and started longest()-1 bytes early: independent chains of loads instead of
    // one. What is left after the last whole group runs as one chain.
    static constexpr std::size_t markChains = 8;
    static constexpr std::size_t markGroup = std::size_t{1} << 13;
    void markStates(const unsigned char* base, std::size_t from, std::size_t to, Entry* entries,
                    std::size_t& depthAtEnd) const;
    // A bit for each of the entries [0, 64) (all readable), set where a from-sequence ends;
    // bits from `count` on are clear.
    static std::uint64_t outputMask(const Entry* entries, std::size_t count);
    std::size_t depthOf(Entry entry) const { return depthOfState(stateOf(entry)); }
    static std::uint32_t stateOf(Entry entry) { return entry >> 1u; }
    static constexpr std::size_t maxStates = std::size_t{1} << 15;
    // A state of the automaton is a node of the forward trie: its string, its depth, the
    // pattern it completes, and the next shorter suffix that is also a node.
    std::size_t depthOfState(std::uint32_t state) const { return stateInfo_[state] & 0x1FF; }
    PatternId terminalOf(std::uint32_t state) const { return static_cast<PatternId>(stateInfo_[state] >> 48); }
    // The replacement of a terminal state's pattern, from the same record as its depth (which
    // is the pattern's length): one load less between an ending and its output.
    std::span<const unsigned char> replacementOf(std::uint32_t state) const {
        const std::uint64_t info = stateInfo_[state];
        return {replacements_.data() + (info >> 18 & 0x3FFFFFFF), static_cast<std::size_t>(info >> 9 & 0x1FF)};
    }
    std::uint32_t failOf(std::uint32_t state) const { return forwardFail_[state]; }
    // Goes on from a non-terminal node of the forward trie with the bytes from `next`: the
    // first terminal reached, no match, or undecided after walkCap more bytes.
    WalkResult walkFrom(std::uint32_t node, const unsigned char* next, const unsigned char* end) const;

    std::size_t length(PatternId id) const { return patterns_[id].length; }
    std::span<const unsigned char> replacement(PatternId id) const {
        return {replacements_.data() + patterns_[id].replacementStart, patterns_[id].replacementLength};
    }

    // A trie whose edges live in one hash table keyed by (node, byte); the root's children in a
    // 256-wide table and, for the forward walk, the second level in a 65536-wide one. Node 0
    // is the root; 0 also means "no child", since the root is nobody's child.
    struct Trie {
        std::vector<PatternId> terminal;  // per node: the pattern ending there, or noMatch
        std::array<std::uint32_t, 256> rootNext{};
        // By first byte * 256 + second byte, or null. Taken zeroed from calloc, which for 256
        // KiB gives untouched zero pages: only the pages that get entries are ever written.
        struct Free {
            void operator()(std::uint32_t* p) const { std::free(p); }
        };
        std::unique_ptr<std::uint32_t[], Free> secondNext;
        std::vector<std::uint64_t> slots;       // key (node * 256 + byte) above, child below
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

private:
    void buildAutomaton(const std::vector<std::uint32_t>& fail, bool forced);

    enum class ScanKind { none, single, few, table };

    std::size_t longest_ = 0;
    struct PatternInfo {
        std::uint32_t replacementStart;
        std::uint16_t replacementLength;
        std::uint16_t length;
    };
    std::vector<PatternInfo> patterns_;
    std::vector<unsigned char> replacements_;

    ScanKind scanKind_ = ScanKind::none;
    std::array<unsigned char, 8> startBytes_{};
    int startByteCount_ = 0;
    bool wideScan_ = false;  // the processor has 32-byte compares
    using MaskFunction = std::uint64_t (*)(const unsigned char*, const std::array<unsigned char, 8>&);
    MaskFunction startMask_ = nullptr;
    std::array<bool, 256> startsSequence_{};

    Trie forward_;
    Trie reversed_;
    std::vector<std::uint32_t> fail_;   // per state of reversed_
    std::vector<PatternId> shortest_;   // per state of reversed_: the shortest output

    std::array<std::uint8_t, 256> classOf_{};
    // Rows are 1 << classShift_ wide: at most 256 classes, so at most 8.
    static constexpr std::uint32_t maxClassShift = 8;
    std::uint32_t classShift_ = 0;
    std::vector<Entry> next_;                 // by state << classShift_ | class
    std::vector<std::uint16_t> depth_;        // per state of forward_, while it is built
    // Per state of forward_: terminal << 48 | replacement start << 18 | replacement length << 9
    // | depth, the replacement's for a terminal state only.
    std::vector<std::uint64_t> stateInfo_;
    std::vector<std::uint32_t> forwardFail_;  // per state of forward_
};

inline Matcher::WalkResult Matcher::walk(const unsigned char* at, const unsigned char* end) const {
    // The first two levels by direct lookup: most walks end there.
    if (at >= end) return {noMatch, true};
    std::uint32_t node = forward_.rootNext[at[0]];
    if (node == 0) return {noMatch, true};
    if (forward_.terminal[node] != noMatch) return {forward_.terminal[node], true};
    if (at + 1 >= end || !forward_.secondNext) return {noMatch, true};
    node = forward_.secondNext[at[0] * 256u + at[1]];
    for (std::size_t depth = 2;; ++depth) {
        if (node == 0) return {noMatch, true};
        PatternId terminal = forward_.terminal[node];
        if (terminal != noMatch) return {terminal, true};
        if (depth == walkCap) return {noMatch, false};
        if (at + depth >= end) return {noMatch, true};
        node = forward_.child(node, at[depth]);
    }
}

inline Matcher::WalkResult Matcher::walkFrom(std::uint32_t node, const unsigned char* next,
                                             const unsigned char* end) const {
    for (std::size_t steps = 0;; ++steps) {
        if (steps == walkCap) return {noMatch, false};
        if (next >= end) return {noMatch, true};
        node = forward_.child(node, *next++);
        if (node == 0) return {noMatch, true};
        if (forward_.terminal[node] != noMatch) return {forward_.terminal[node], true};
    }
}
