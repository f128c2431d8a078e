// The matcher: built once from the substitution table, it tells for a position of the input
// which pair applies there: the first pair in table order whose from-sequence occurs there
// completely. The table is in ascending byte order, so that is the shortest from-sequence
// occurring at the position, and of equal ones the pair with the lowest index.
//
// Cost per input byte does not depend on the number of pairs and stays linear for any table:
// - plain bytes (those that begin no from-sequence) are skipped in bulk (memchr for one start
//   byte, vector compares for up to eight, an unrolled flag-table loop otherwise);
// - at a start byte a forward trie of the distinct from-sequences is walked from the position;
//   the first terminal node reached is the answer, a missing child means no match. The walk is
//   cut off after walkCap bytes, so one position costs at most walkCap steps;
// - a walk cut off undecided switches to a window: an Aho-Corasick automaton of the reversed
//   from-sequences runs once right to left over the window plus longest-1 bytes and gives for
//   every position of the window the shortest from-sequence starting there (each automaton
//   state keeps the shortest output along its suffix links). The window costs a constant per
//   byte (amortised fail links), so a table built to defeat the walk (a long sequence that
//   almost occurs everywhere) costs no more than walkCap + a constant per byte.
// Both tries keep sorted child lists (the root a 256-wide table), a few bytes a node, so the
// largest table (512 pairs of 256 bytes, about 131 000 nodes a trie) stays within a few MiB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "definition/substitution_table.h"

class Matcher {
public:
    using PatternId = std::uint16_t;
    static constexpr PatternId noMatch = 0xFFFF;
    static constexpr std::size_t walkCap = 16;

    explicit Matcher(const SubstitutionTable& table);

    std::size_t longest() const { return longest_; }  // 0 for an empty table
    std::size_t patternCount() const { return patternLength_.size(); }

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

    std::size_t length(PatternId id) const { return patternLength_[id]; }
    std::span<const unsigned char> replacement(PatternId id) const {
        return {replacements_.data() + replacementStart_[id],
                replacementStart_[id + 1] - replacementStart_[id]};
    }

    // A trie with children in sorted, contiguous edge lists; node 0 is the root.
    struct Trie {
        struct Node {
            std::uint32_t firstEdge = 0;
            std::uint16_t edgeCount = 0;
            PatternId terminal = noMatch;
        };
        std::vector<Node> nodes;
        std::vector<std::uint8_t> edgeByte;
        std::vector<std::uint32_t> edgeTarget;
        std::array<std::uint32_t, 256> rootNext{};  // 0: no child

        std::uint32_t child(std::uint32_t node, unsigned char c) const;  // 0: no child
    };

private:
    enum class ScanKind { none, single, few, table };

    std::size_t longest_ = 0;
    std::vector<std::size_t> patternLength_;
    std::vector<std::size_t> replacementStart_;
    std::vector<unsigned char> replacements_;

    ScanKind scanKind_ = ScanKind::none;
    std::array<unsigned char, 8> startBytes_{};
    int startByteCount_ = 0;
    std::array<bool, 256> startsSequence_{};

    Trie forward_;
    Trie reversed_;
    std::vector<std::uint32_t> fail_;   // per state of reversed_
    std::vector<PatternId> shortest_;   // per state of reversed_: the shortest output
};
