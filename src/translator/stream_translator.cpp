// The block loop: the matcher's decisions for the buffered input, the bytes between them
// copied and each decided occurrence replaced, in one place; the undecided tail is carried to
// the next block (with deciding threads, each block begins with the input's bytes before it and
// starts to be copied where the decisions of the one before ended).
#include "translator/stream_translator.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <system_error>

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

StreamTranslator::StreamTranslator(Matcher& matcher, ByteSink& sink, std::size_t blockSize, Threads threads,
                                   std::size_t deciders, double decidersFrom)
    : matcher_(matcher),
      sink_(sink),
      blockSize_(blockSize),
      decidersAsNeeded_(threads == Threads::asNeeded),
      deciderCount_(deciders),
      decidersFrom_(decidersFrom),
      out_(std::max<std::size_t>(blockSize, 2 * SubstitutionTable::longestSequence) + smallCopy) {
    assert(blockSize > 0 && blockSize <= maxBlockSize && deciders > 0);
    if (threads == Threads::several) {
        deciders_ = std::make_unique<DecidingThreads>(matcher, blockSize, deciders);
    } else {
        in_.resize(blockSize + matcher.reach() + Matcher::slack);
    }
}

std::span<unsigned char> StreamTranslator::space() {
    if (deciders_) return deciders_->space();
    return {in_.data() + carried_, blockSize_};
}

void StreamTranslator::commit(std::size_t n) {
    if (deciders_) {
        assert(n <= deciders_->space().size());
        deciders_->handOver(n, false);
        copyDecided();
        return;
    }
    assert(n <= blockSize_);
    carried_ += n;
    const MatcherTime time = translateBuffered(false);
    if (!decidersAsNeeded_) return;
    decidersAsNeeded_ = false;
    // A block shorter than the rest is the input's last, most likely.
    const double nanoseconds = std::chrono::duration<double, std::nano>(time.taken).count();
    if (n == blockSize_ && nanoseconds >= decidersFrom_ * static_cast<double>(time.bytes)) {
        takeDeciders();
    }
}

void StreamTranslator::takeDeciders() {
    try {
        deciders_ = std::make_unique<DecidingThreads>(matcher_, threadBlockSize, deciderCount_);
    } catch (const std::system_error&) {
        return;  // no thread to be had: this one goes on alone
    }
    // The carried bytes are a block of their own, which waits whole for the next.
    std::memcpy(deciders_->space().data(), in_.data(), carried_);
    deciders_->handOver(carried_, false);
    carried_ = 0;
    copyDecided();
}

void StreamTranslator::feed(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const std::span<unsigned char> room = space();
        const std::size_t n = std::min(bytes.size(), room.size());
        std::memcpy(room.data(), bytes.data(), n);
        commit(n);
        bytes = bytes.subspan(n);
    }
}

void StreamTranslator::finish() {
    if (deciders_) {
        deciders_->handOver(0, true);
        copyDecided();
    } else {
        translateBuffered(true);
    }
    flushOut();
}

StreamTranslator::MatcherTime StreamTranslator::translateBuffered(bool atEnd) {
    using Clock = std::chrono::steady_clock;
    unsigned char* const in = in_.data();
    const std::size_t end = carried_;
    const Matcher::Block block = matcher_.blockOver(in, end, atEnd);
    MatcherTime time{};
    std::size_t from = 0;
    for (bool first = true;; first = false) {
        const Clock::time_point start = decidersAsNeeded_ ? Clock::now() : Clock::time_point{};
        const Matcher::Decided decided = matcher_.decide(block, from);
        // Not the first call, which makes the matcher's scratch.
        if (decidersAsNeeded_ && !first) {
            time.taken += Clock::now() - start;
            time.bytes += decided.to - from;
        }
        emit(in, decided.decisions, from, decided.to);
        from = decided.to;
        if (decided.finished) break;
    }
    assert(end - from <= matcher_.reach());
    std::memmove(in, in + from, end - from);
    carried_ = end - from;
    return time;
}

void StreamTranslator::copyDecided() {
    while (const std::optional<DecidingThreads::Decided> block = deciders_->toCopy()) {
        emit(block->bytes, block->first, block->from, block->join);
        emit(block->bytes, block->second, block->join, block->to);
        deciders_->copied();
    }
}

void StreamTranslator::emit(const unsigned char* in, std::span<const Matcher::Decision> decisions, std::size_t from,
                            std::size_t to) {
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
    std::size_t plainFrom = from;  // bytes from here to the next decision are copied
    for (const Matcher::Decision& d : decisions) {
        const std::size_t plain = d.position - plainFrom;
        const std::span<const unsigned char> replacement = replacements[d.pair];
        if ((plain | replacement.size()) < smallCopy && o <= outFastEnd - smallCopy) [[likely]] {
            // Both short and room for both: fixed-size copies, one test. Most replacements
            // are shorter than 16 bytes, which takes one load and one store.
            std::memcpy(o, in + plainFrom, smallCopy);
            o += plain;
            if (replacement.size() <= 16) [[likely]] {
                std::memcpy(o, replacement.data(), 16);
            } else {
                std::memcpy(o, replacement.data(), smallCopy);
            }
            o += replacement.size();
        } else {
            put(in + plainFrom, plain);
            put(replacement.data(), replacement.size());
        }
        plainFrom = d.position + d.length;
    }
    assert(plainFrom <= to);
    put(in + plainFrom, to - plainFrom);
    outUsed_ = static_cast<std::size_t>(o - outBase);
}

void StreamTranslator::flushOut() {
    if (outUsed_ == 0) return;
    // Emptied first, so that a sink that throws leaves no half-delivered state behind.
    std::size_t n = outUsed_;
    outUsed_ = 0;
    sink_.put({out_.data(), n});
}
