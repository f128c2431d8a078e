// The seam between blocks decided each on its own. A block's thread decides it from the first
// byte in its buffer (the input's last reach() bytes before the block, then the block itself) as
// if no occurrence before it were pending: that is its chain of decisions. Where the decisions
// before it really end (`from`, in the buffer's positions) is known only once the block before
// has been copied. mend() says how the block's decisions go on from there.
//
// A chain decides from a position p when p lies inside none of its occurrences (the first byte
// of one counts as outside). The argument, and the invariants the tests check:
// - what the rule decides at a position depends only on the bytes from that position on (the
//   bytes before it were consumed, whatever consumed them); so two chains over the same bytes
//   that both decide from one position agree from there on;
// - meeting() finds the first position at or after `from` that both chains decide from, walking
//   each past the occurrence of the other that covers the current position, within what both
//   chains cover; there is none when the first such position lies beyond either;
// - so mend() decides from `from` with the caller's matcher over a window, and where the two
//   chains meet the thread's chain holds from there; where they never meet (a chain one byte
//   behind the other all the way: "aa" over a's) the block is decided again to its end.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "translator/matcher.h"
#include "translator/raw_buffer.h"

// Decisions in order: a block's, or those near its start.
class DecisionList {
public:
    std::span<const Matcher::Decision> decisions() const { return {list_.data(), count_}; }
    void clear() { count_ = 0; }
    void append(std::span<const Matcher::Decision> more);
    // Keeps the first n.
    void truncate(std::size_t n) { count_ = n < count_ ? n : count_; }

private:
    RawBuffer<Matcher::Decision> list_;
    std::size_t count_ = 0;
};

namespace seam {

using Decision = Matcher::Decision;

inline std::size_t endOf(const Decision& d) { return std::size_t{d.position} + d.length; }

// Decides the block from `from` on, appending to `list`; returns where the bytes begin that wait
// for more input (block.end when none do). The decisions are those of the rule applied from
// `from`, whatever came before it.
std::size_t decideInto(Matcher& matcher, const Matcher::Block& block, std::size_t from, DecisionList& list);

// The first position from `from` on that both chains decide from: `one` decides every position
// up to oneTo (its decisions from the first that ends after `from`), `other` from `from` up to
// otherTo. None when the first such position is beyond either.
std::optional<std::size_t> meeting(std::span<const Decision> one, std::size_t oneTo, std::span<const Decision> other,
                                   std::size_t from, std::size_t otherTo);

// The decisions from the first that begins at `at` or later.
std::span<const Decision> fromPosition(std::span<const Decision> decisions, std::size_t at);
// The decisions from the first that ends after `at`.
std::span<const Decision> endingAfter(std::span<const Decision> decisions, std::size_t at);

struct Mended {
    bool needed;  // the thread's chain did not decide from `from`
    bool meets;   // the chains meet, at `to`; else `to` is where the block's decisions end
    std::size_t to;
};
// The block's decisions from `from` on, given the thread's chain (every decision before threadTo,
// a position the thread decides from): `mended` receives the decisions of [from, to), decided
// here; from `to` on the thread's chain holds when they meet. The first try decides `window`
// bytes past `from` (its positions before its limit are decided as in the whole block).
Mended mend(Matcher& matcher, const Matcher::Block& block, std::size_t from, std::span<const Decision> thread,
            std::size_t threadTo, std::size_t window, DecisionList& mended);

}  // namespace seam
