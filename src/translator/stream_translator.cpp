// The block loop: the matcher's decisions for the buffered input, the bytes between them
// copied and each decided occurrence replaced, in one place; the undecided tail is carried to
// the next block.
#include "translator/stream_translator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {
// Runs at least this long bypass the output buffer.
constexpr std::size_t directRun = std::size_t{1} << 16;
// Copies up to this long are done as one fixed-size copy (both sides have the slack for it).
constexpr std::size_t smallCopy = Matcher::slack;
}  // namespace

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

StreamTranslator::StreamTranslator(Matcher& matcher, ByteSink& sink, std::size_t blockSize)
    : matcher_(matcher),
      sink_(sink),
      blockSize_(blockSize),
      in_(blockSize + std::max<std::size_t>(matcher.longest(), 1) - 1 + Matcher::slack),
      out_(std::max<std::size_t>(blockSize, 2 * SubstitutionTable::longestSequence) + smallCopy) {
    assert(blockSize > 0 && blockSize <= maxBlockSize);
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
    const unsigned char* const in = in_.data();
    const std::size_t end = carried_;
    const std::size_t reach = matcher_.longest() > 0 ? matcher_.longest() - 1 : 0;
    // A position before `limit` has every byte its longest candidate could need.
    const std::size_t limit = atEnd ? end : (end > reach ? end - reach : 0);
    const Matcher::Block block{in, end, limit, atEnd};

    // The output position lives in a register here: the copies go through unsigned char,
    // which may alias any member, so outUsed_ would be stored and reloaded at every copy. It
    // goes back to outUsed_ around emitLong, which writes output on its own.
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
    const Matcher::Replacements replacements = matcher_.replacements();
    std::size_t plainFrom = 0;  // bytes from here to the next decision are copied
    std::size_t from = 0;
    for (;;) {
        const Matcher::Decided decided = matcher_.decide(block, from);
        for (const Matcher::Decision& d : decided.decisions) {
            const std::size_t plain = d.position - plainFrom;
            const std::span<const unsigned char> to = replacements[d.pair];
            if ((plain | to.size()) < smallCopy && o <= outFastEnd - smallCopy) [[likely]] {
                // Both short and room for both: fixed-size copies, one test. Most replacements
                // are shorter than 16 bytes, which takes one load and one store.
                std::memcpy(o, in + plainFrom, smallCopy);
                o += plain;
                if (to.size() <= 16) [[likely]] {
                    std::memcpy(o, to.data(), 16);
                } else {
                    std::memcpy(o, to.data(), smallCopy);
                }
                o += to.size();
            } else {
                put(in + plainFrom, plain);
                put(to.data(), to.size());
            }
            plainFrom = d.position + d.length;
        }
        from = decided.to;
        if (decided.finished) break;
    }
    put(in + plainFrom, from - plainFrom);
    outUsed_ = static_cast<std::size_t>(o - outBase);
    assert(end - from <= reach);
    std::memmove(in_.data(), in + from, end - from);
    carried_ = end - from;
}

void StreamTranslator::flushOut() {
    if (outUsed_ == 0) return;
    // Emptied first, so that a sink that throws leaves no half-delivered state behind.
    std::size_t n = outUsed_;
    outUsed_ = 0;
    sink_.put({out_.data(), n});
}
