// The forward automaton: an Aho-Corasick automaton over the forward trie as a full transition
// table over byte classes, one load a byte, telling where from-sequences end. It owns the byte
// classes, the table and per state its depth, the pair that ends there and its fail link; a
// state's trie child is the state after the byte when that is one deeper.
//
// Invariants: at most maxStates states, numbered so that those where a from-sequence ends
// (their own or one along their fail links) come last, from firstOutput_ on: an entry is the
// target state alone in 16 bits, scaled by the row width (the state's row offset) whenever
// every row offset fits 16 bits, and says by its value whether it has an output; at most 256
// byte classes (every used byte its own class, the unused ones sharing one, which exists only
// when some byte is unused), so a class fits 8 bits and a row's width is a power of two from 1
// to 256, each of which the run handles. A state depends only on the last longest bytes, which
// lets a section run as independent chains.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "translator/raw_buffer.h"
#include "translator/trie.h"

class ForwardAutomaton {
public:
    using Entry = std::uint16_t;  // the state << entryShift_
    static constexpr std::size_t maxStates = std::size_t{1} << 15;
    // A run is cut into groups of `group` bytes, each into `chains` parts run side by side.
    static constexpr std::size_t chains = 8;
    static constexpr std::size_t group = std::size_t{1} << 13;

    ForwardAutomaton() = default;  // none: empty() is true
    // Over the trie with its fail links and depths, when it has at most maxStates states and
    // its table takes at most `budget` bytes; otherwise none.
    ForwardAutomaton(const Trie& trie, const std::vector<std::uint32_t>& fail,
                     const std::vector<std::uint16_t>& depth, std::size_t budget);

    bool empty() const { return next_.size() == 0; }
    std::size_t stateCount() const { return states_.size(); }

    // The automaton started in the root at bytes + from, over [from, to): entries[k] is the
    // entry after bytes[from + k]; bit k % 64 of outputs[k / 64] is set where a from-sequence
    // ends at from + k, bits from to - from on are clear. entries needs 64 entries of room
    // after to - from. Returns the depth of the state after the last byte.
    std::size_t run(const unsigned char* bytes, std::size_t from, std::size_t to, Entry* entries,
                    std::uint64_t* outputs) const;

    std::uint32_t stateOf(Entry entry) const { return std::uint32_t{entry} >> entryShift_; }
    std::size_t depth(std::uint32_t state) const { return states_[state].depth; }
    PairIndex terminal(std::uint32_t state) const { return states_[state].terminal; }
    std::uint32_t fail(std::uint32_t state) const { return states_[state].fail; }
    // Per entry of a state where a from-sequence ends itself: its depth << 16 | its pair; else
    // 0. The answer at an ending in that state when no earlier position is still open. A copy
    // can be kept in registers by a loop that stores.
    class Own {
    public:
        std::uint32_t operator[](Entry entry) const { return own_[std::uint32_t{entry} >> shift_]; }

    private:
        friend class ForwardAutomaton;
        Own(const std::uint32_t* own, std::uint32_t shift) : own_(own), shift_(shift) {}
        const std::uint32_t* own_;
        std::uint32_t shift_;
    };
    Own own() const { return {own_.data(), entryShift_}; }
    // The state after `c` from `state`: the state's child in the trie exactly when its depth
    // is one more.
    std::uint32_t advance(std::uint32_t state, unsigned char c) const {
        return stateOf(next_[(std::size_t{state} << classShift_) + classOf_[c]]);
    }

private:
    struct State {
        std::uint32_t fail;
        std::uint16_t depth;
        PairIndex terminal;
    };
    std::array<std::uint8_t, 256> classOf_{};
    std::uint32_t classShift_ = 0;
    // classShift_ when entries are row offsets (a step is then a load and an add), else 0; the
    // shift a step applies to an entry is classShift_ - entryShift_.
    std::uint32_t entryShift_ = 0;
    bool wideEntries_ = false;  // some entry is 1 << 15 or more
    std::size_t warmup_ = 0;      // longest - 1: the bytes a chain reads before its part
    std::uint32_t firstOutput_ = 0;  // the first entry with an output: the first such state, scaled
    RawBuffer<Entry> next_;       // by state << classShift_ | class; every row written whole
    std::vector<State> states_;
    std::vector<std::uint32_t> own_;  // by state
};
