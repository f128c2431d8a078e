// The seam rule: deciding a stretch, meeting two chains, mending a block's start.
#include "translator/seam.h"

#include <algorithm>
#include <cstring>

void DecisionList::append(std::span<const Matcher::Decision> more) {
    // list_.size() is the room and count_ what is held. Growing to at least double keeps many
    // small appends cheap. `more` must not point into this list, whose old array is freed when it
    // grows.
    if (count_ + more.size() > list_.size()) list_.resize(std::max(2 * list_.size(), count_ + more.size()));
    // An empty span may carry a null pointer, which memcpy must not be given.
    if (!more.empty()) std::memcpy(list_.data() + count_, more.data(), more.size_bytes());
    count_ += more.size();
}

namespace seam {

std::size_t decideInto(Matcher& matcher, const Matcher::Block& block, std::size_t from, DecisionList& list) {
    for (;;) {
        // Each round resumes where the one before stopped, so the appended decisions stay in
        // order.
        const Matcher::Decided decided = matcher.decide(block, from);
        list.append(decided.decisions);
        from = decided.to;
        if (decided.finished) return from;
    }
}

std::optional<std::size_t> meeting(std::span<const Decision> one, std::size_t oneTo, std::span<const Decision> other,
                                   std::size_t from, std::size_t otherTo) {
    const std::size_t upTo = std::min(oneTo, otherTo);
    std::size_t at = from;
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // Stepping past an occurrence of one chain can land inside one of the other, so only a
        // round without a step proves that both decide from `at`. With [2,6) in one, [4,7) in the
        // other and `from` 4, `at` goes to 6, then 7, and the next round returns 7.
        bool moved = false;
        while (i < one.size() && endOf(one[i]) <= at) ++i;
        // Strictly less: an occurrence that begins at `at` leaves it a position the chain decides
        // from.
        if (i < one.size() && one[i].position < at) {
            at = endOf(one[i]);
            moved = true;
        }
        while (j < other.size() && endOf(other[j]) <= at) ++j;
        if (j < other.size() && other[j].position < at) {
            at = endOf(other[j]);
            moved = true;
        }
        // Tested before returning, as a chain says nothing about positions beyond its end; upTo
        // itself still counts.
        if (at > upTo) return std::nullopt;
        if (!moved) return at;
    }
}

std::span<const Decision> fromPosition(std::span<const Decision> decisions, std::size_t at) {
    const auto first = std::partition_point(decisions.begin(), decisions.end(),
                                            [at](const Decision& d) { return d.position < at; });
    return decisions.subspan(static_cast<std::size_t>(first - decisions.begin()));
}

std::span<const Decision> endingAfter(std::span<const Decision> decisions, std::size_t at) {
    // Binary search works on the ends as well, since occurrences in order that do not overlap also
    // end in order. An occurrence that covers `at` is kept: [3,7) stays for 5, where
    // fromPosition() would drop it.
    const auto first = std::partition_point(decisions.begin(), decisions.end(),
                                            [at](const Decision& d) { return endOf(d) <= at; });
    return decisions.subspan(static_cast<std::size_t>(first - decisions.begin()));
}

Mended mend(Matcher& matcher, const Matcher::Block& block, std::size_t from, std::span<const Decision> thread,
            std::size_t threadTo, std::size_t window, DecisionList& mended) {
    mended.clear();
    const std::span<const Decision> after = endingAfter(thread, from);
    // The thread decided from `from` too: its chain holds from there.
    if (from <= threadTo && (after.empty() || after.front().position >= from)) return {false, true, from};
    // The window is used only when more than it and the reach remain. The subtraction is unsigned,
    // so `from` must not lie past block.end.
    const bool windowed = block.end - from > window + matcher.reach();
    const Matcher::Block first = windowed ? matcher.blockOver(block.bytes, from + window + matcher.reach(), false) : block;
    std::size_t to = decideInto(matcher, first, from, mended);
    if (const std::optional<std::size_t> meets = meeting(after, threadTo, mended.decisions(), from, to)) {
        // Decisions from the meeting position on are cut, because the thread's chain supplies them
        // and they would otherwise be applied twice.
        mended.truncate(mended.decisions().size() - fromPosition(mended.decisions(), *meets).size());
        return {true, true, *meets};
    }
    // They never meet within the window: the rest of the block is decided here too (the window's
    // end is a position it decides from, decided as in the whole block).
    if (windowed) to = decideInto(matcher, block, to, mended);
    return {true, false, to};
}

}  // namespace seam
