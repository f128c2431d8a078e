// The block loop. Few start bytes: plain runs in bulk, a capped walk at each start byte, a
// window when the walk gives up. Many start bytes, frequent in the block: the forward
// automaton marks where from-sequences end, and at each such place only the positions on its
// state's suffix links are looked at. Either way the undecided tail is carried to the next
// block.
#include "translator/stream_translator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {
// Runs at least this long bypass the output buffer.
constexpr std::size_t directRun = std::size_t{1} << 16;
// Copies up to this long are done as one fixed-size copy.
constexpr std::size_t smallCopy = Matcher::copySlack;
// The automaton pays when at least one byte in this many begins a from-sequence...
constexpr std::size_t denseRatio = 16;
// ... in this many bytes at the start of a block.
constexpr std::size_t densitySample = 4096;
}  // namespace

inline std::size_t StreamTranslator::emitDecision(std::size_t i, Matcher::PatternId id) {
    if (id == Matcher::noMatch) {
        if (outUsed_ < out_.size()) [[likely]] {
            out_[outUsed_++] = in_[i];
        } else {
            emit(in_.data() + i, 1);
        }
        return i + 1;
    }
    auto to = matcher_.replacement(id);
    emit(to.data(), to.size());
    return i + matcher_.length(id);
}

inline void StreamTranslator::emit(const unsigned char* bytes, std::size_t n) {
    if (n <= smallCopy && outUsed_ + smallCopy <= out_.size()) [[likely]] {
        // A short run or replacement: one fixed-size copy (both buffers have the slack for it).
        std::memcpy(out_.data() + outUsed_, bytes, smallCopy);
        outUsed_ += n;
        return;
    }
    emitLong(bytes, n);
}

void StreamTranslator::emitLong(const unsigned char* bytes, std::size_t n) {
    if (n == 0) return;
    if (n <= out_.size() - outUsed_ && n < directRun) {
        std::memcpy(out_.data() + outUsed_, bytes, n);
        outUsed_ += n;
        return;
    }
    flushOut();
    if (n >= directRun || n > out_.size()) {
        sink_.put({bytes, n});
        return;
    }
    std::memcpy(out_.data(), bytes, n);
    outUsed_ = n;
}

StreamTranslator::StreamTranslator(const Matcher& matcher, ByteSink& sink, std::size_t blockSize,
                                   Strategy strategy)
    : matcher_(matcher),
      sink_(sink),
      blockSize_(blockSize),
      strategy_(strategy),
      in_(blockSize + std::max<std::size_t>(matcher.longest(), 1) - 1 + smallCopy),
      out_(std::max<std::size_t>(blockSize, 2 * SubstitutionTable::longestSequence)) {
    assert(blockSize > 0);
    if (matcher.longest() > Matcher::walkCap) window_.resize(windowSize);
    // Room for the mask's reads past the section's last entry.
    if (matcher.hasAutomaton()) entries_.resize(sectionSize + 64);
    useAutomaton_ = strategy == Strategy::automaton && matcher.hasAutomaton();
}

std::span<unsigned char> StreamTranslator::space() { return {in_.data() + carried_, blockSize_}; }

void StreamTranslator::commit(std::size_t n) {
    assert(n <= blockSize_);
    carried_ += n;
    translateBuffered(false);
}

void StreamTranslator::feed(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), blockSize_);
        std::memcpy(space().data(), bytes.data(), n);
        commit(n);
        bytes = bytes.subspan(n);
    }
}

void StreamTranslator::finish() {
    translateBuffered(true);
    flushOut();
}

void StreamTranslator::translateBuffered(bool atEnd) {
    const std::size_t end = carried_;
    const std::size_t reach = matcher_.longest() > 0 ? matcher_.longest() - 1 : 0;
    // A position before `limit` has every byte its longest candidate could need.
    const std::size_t limit = atEnd ? end : (end > reach ? end - reach : 0);
    if (strategy_ == Strategy::adaptive && matcher_.hasAutomaton()) {
        // Decide by a sample from the block: the automaton pays where many bytes begin a
        // from-sequence.
        const std::size_t sampled = std::min(end, densitySample);
        std::size_t starts = 0;
        for (std::size_t k = 0; k < sampled; ++k) starts += matcher_.startsSequence(in_[k]);
        useAutomaton_ = starts * denseRatio > sampled;
    }
    const std::size_t i = useAutomaton_ ? translateDense(end, limit, atEnd) : translateSparse(end, limit);
    assert(end - i <= reach);
    std::memmove(in_.data(), in_.data() + i, end - i);
    carried_ = end - i;
}

std::size_t StreamTranslator::translateSparse(std::size_t end, std::size_t limit) {
    const unsigned char* buf = in_.data();
    // The start-byte mask of the 64 bytes from maskAt, kept from one start byte to the next.
    std::size_t maskAt = end;
    std::uint64_t mask = 0;
    auto nextStart = [&](std::size_t from) {
        for (;;) {
            if (from >= maskAt && from - maskAt < 64) {
                if (std::uint64_t m = mask >> (from - maskAt)) return from + static_cast<std::size_t>(__builtin_ctzll(m));
                from = maskAt + 64;
            }
            if (!matcher_.hasStartMask() || end - from < 64)
                return static_cast<std::size_t>(matcher_.skipPlain(buf + from, buf + end) - buf);
            maskAt = from;
            mask = matcher_.startMask(buf + from);
        }
    };
    std::size_t i = 0;
    while (i < end) {
        if (!matcher_.startsSequence(buf[i])) {
            const std::size_t plainEnd = nextStart(i);
            emit(buf + i, plainEnd - i);
            i = plainEnd;
        }
        if (i >= limit) break;
        Matcher::WalkResult found = matcher_.walk(buf + i, buf + end);
        if (found.decided) {
            i = emitDecision(i, found.id);
        } else {
            i = runWindow(i, end, limit);
        }
    }
    return i;
}

std::size_t StreamTranslator::translateDense(std::size_t end, std::size_t limit, bool atEnd) {
    const unsigned char* buf = in_.data();
    // The output position lives in a register here: the copies go through unsigned char, which
    // may alias any member, so outUsed_ would be stored and reloaded at every copy. It goes
    // back to outUsed_ around the calls that write output on their own.
    unsigned char* const outBase = out_.data();
    unsigned char* const outFastEnd = outBase + out_.size() - smallCopy;
    unsigned char* o = outBase + outUsed_;
    auto put = [&](const unsigned char* bytes, std::size_t n) {
        if (n <= smallCopy && o <= outFastEnd) [[likely]] {
            std::memcpy(o, bytes, smallCopy);
            o += n;
            return;
        }
        outUsed_ = static_cast<std::size_t>(o - outBase);
        emitLong(bytes, n);
        o = outBase + outUsed_;
    };
    auto decide = [&](std::size_t p, Matcher::PatternId id) {
        if (id == Matcher::noMatch) {
            put(buf + p, 1);
            return p + 1;
        }
        auto to = matcher_.replacement(id);
        put(to.data(), to.size());
        return p + matcher_.length(id);
    };
    auto window = [&](std::size_t p) {
        outUsed_ = static_cast<std::size_t>(o - outBase);
        const std::size_t next = runWindow(p, end, limit);
        o = outBase + outUsed_;
        return next;
    };
    std::size_t i = 0;
    while (i < end) {
        // One section at a time: the automaton's states over it, then the decisions at the
        // positions where from-sequences end.
        const std::size_t sectionEnd = std::min(end, i + sectionSize);
        std::size_t depthAtEnd = 0;
        const std::size_t sectionStart = i;
        const std::size_t count = sectionEnd - sectionStart;
        matcher_.markStates(buf, sectionStart, sectionEnd, entries_.data(), depthAtEnd);
        for (std::size_t chunk = 0; chunk < count; chunk += 64) {
            std::uint64_t pending = Matcher::outputMask(entries_.data() + chunk, count - chunk);
            while (pending != 0) {
                const std::size_t at =
                    sectionStart + chunk + static_cast<std::size_t>(__builtin_ctzll(pending));
                if (at < i) {  // inside an occurrence already replaced
                    pending &= pending - 1;
                    continue;
                }
                const Matcher::Entry entry = entries_[at - sectionStart];
                // The positions p in [i, at] where text[p..at] is a node of the trie are
                // the only ones that can begin an occurrence ending here or later: they are
                // the state and its fail links, longest first. No occurrence that begins at
                // i or later ends before `at` (that would have been an earlier ending), so at
                // a terminal node the occurrence ending here is the shortest there, and at
                // any other node the occurrence must go on past `at`.
                const std::size_t after = at + 1;
                std::uint32_t node = matcher_.stateOf(entry);
                while (matcher_.depthOfState(node) > after - i) node = matcher_.failOf(node);
                bool resumed = false;
                bool again = false;
                for (; node != 0 && !resumed; node = matcher_.failOf(node)) {
                    const std::size_t p = after - matcher_.depthOfState(node);
                    put(buf + i, p - i);
                    i = p;
                    const Matcher::PatternId terminal = matcher_.terminalOf(node);
                    if (terminal != Matcher::noMatch) {
                        auto to = matcher_.replacementOf(node);
                        put(to.data(), to.size());
                        i = after;
                        resumed = true;
                        break;
                    }
                    if (p >= limit) {
                        outUsed_ = static_cast<std::size_t>(o - outBase);
                        return p;
                    }
                    Matcher::WalkResult found = matcher_.walkFrom(node, buf + after, buf + end);
                    if (!found.decided) {
                        i = window(p);
                        resumed = true;
                        // A window cut short by the end of the buffer may stop before `at`.
                        again = i <= at;
                    } else if (found.id != Matcher::noMatch) {
                        i = decide(p, found.id);
                        resumed = true;
                    } else {
                        i = decide(p, Matcher::noMatch);
                    }
                }
                if (!resumed) {
                    put(buf + i, after - i);
                    i = after;
                }
                if (!again) pending &= pending - 1;
            }
        }
        // Only the last depthAtEnd bytes of the section may begin an occurrence that ends
        // after it.
        const std::size_t open = sectionEnd == end && atEnd ? 0 : depthAtEnd;
        if (i + open < sectionEnd) {
            put(buf + i, sectionEnd - open - i);
            i = sectionEnd - open;
        }
        if (sectionEnd == end) break;
    }
    outUsed_ = static_cast<std::size_t>(o - outBase);
    return i;
}

std::size_t StreamTranslator::runWindow(std::size_t i, std::size_t end, std::size_t limit) {
    const unsigned char* buf = in_.data();
    const std::size_t reach = matcher_.longest() - 1;
    const std::size_t base = i;
    const std::size_t windowEnd = std::min(base + windowSize, limit);
    const std::size_t stop = std::min(end, windowEnd + reach);
    matcher_.fillWindow(buf + base, windowEnd - base, buf + stop, window_.data());
    while (i < windowEnd) {
        if (window_[i - base] != Matcher::noMatch) {
            i = emitDecision(i, window_[i - base]);
            continue;
        }
        // A run of positions that begin nothing goes out in one piece.
        std::size_t j = i + 1;
        while (j < windowEnd && window_[j - base] == Matcher::noMatch) ++j;
        emit(buf + i, j - i);
        i = j;
    }
    return i;
}

void StreamTranslator::flushOut() {
    if (outUsed_ == 0) return;
    // Emptied first, so that a sink that throws leaves no half-delivered state behind.
    std::size_t n = outUsed_;
    outUsed_ = 0;
    sink_.put({out_.data(), n});
}
