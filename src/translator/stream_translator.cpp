// The block loop: the matcher's decisions for the buffered input, the bytes between them
// copied and each decided occurrence replaced, in one place; the undecided tail is carried to
// the next block (with deciding threads, each block begins with the input's bytes before it and
// starts to be copied where the decisions of the one before ended).
#include "translator/stream_translator.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <system_error>

#include <time.h>

StreamTranslator::StreamTranslator(Matcher& matcher, ByteSink& sink, std::size_t blockSize, Threads threads,
                                   std::size_t deciders, double decidersFrom)
    : matcher_(matcher),
      map_(matcher.byteMap()),
      blockSize_(blockSize),
      decidersAsNeeded_(threads == Threads::asNeeded && map_ == nullptr),
      deciderCount_(deciders),
      decidersFrom_(decidersFrom),
      out_(blockSize, matcher.replacements(), &sink) {
    assert(blockSize > 0 && blockSize <= maxBlockSize && deciders > 0);
    // The first block's time says whether deciding threads pay; sparse spans are copied into
    // the output as they are decided, and the output buffer's first use would add the cost of
    // its new pages to that time, which it must pay in any case.
    if (decidersAsNeeded_) out_.touch();
    if (threads == Threads::several && map_ == nullptr) {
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
    const FirstBlock first{std::chrono::duration<double, std::nano>(time.taken).count(), time.bytes, time.copied,
                           time.replaced};
    if (n == blockSize_ && decidersPay(first, deciderCount_, decidersFrom_)) takeDeciders();
}

bool StreamTranslator::decidersPay(const FirstBlock& first, std::size_t deciders, double decidersFrom) {
    if (decidersFrom <= 0) return true;
    // Nothing decided, nothing measured (and an infinite bound times no bytes would be NaN,
    // which no time is below).
    if (first.bytes == 0) return false;
    const double allowed = decidersFrom * static_cast<double>(first.bytes) +
                           copiedNanosecondsPerByte * static_cast<double>(first.copied);
    if (first.nanoseconds < allowed) return false;
    return deciders > 1 ||
           first.nanoseconds >= oneDeciderFromNanosecondsPerReplacement * static_cast<double>(first.replaced);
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
    in_ = RawBuffer<unsigned char>();  // not read into again: its block's worth of memory goes back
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
    out_.flush();
}

ThreadClock::time_point ThreadClock::now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
}

StreamTranslator::MatcherTime StreamTranslator::translateBuffered(bool atEnd) {
    // The thread's own processor time: a moment when it did not run (the machine is shared) is
    // not the matcher's cost.
    using Clock = ThreadClock;
    unsigned char* const in = in_.data();
    const std::size_t end = carried_;
    if (map_ != nullptr) {
        out_.putMapped(*map_, in, end);
        carried_ = 0;
        return {};
    }
    const Matcher::Block block = matcher_.blockOver(in, end, atEnd);
    MatcherTime time{};
    std::size_t from = 0;
    for (bool first = true;; first = false) {
        // Sparse spans are copied as they are decided; what the matcher decided the other way
        // is copied here. The room is made before the clock starts: making it may hand the
        // output to the sink, which is not the matcher's cost.
        const OutputBuffer::Room room = out_.room(Matcher::translateRoom);
        const Clock::time_point start = decidersAsNeeded_ ? Clock::now() : Clock::time_point{};
        const Matcher::Translated translated = matcher_.translate(block, from, room.at, room.end);
        const Matcher::Decided& decided = translated.decided;
        // Not the first call, which makes the matcher's scratch.
        if (decidersAsNeeded_ && !first) {
            time.taken += Clock::now() - start;
            time.bytes += decided.to - from;
            time.copied += translated.to - from;
            time.replaced += translated.replaced + decided.decisions.size();
        }
        out_.wrote(translated.out);
        out_.emit(in, decided.decisions, translated.to, decided.to);
        from = decided.to;
        if (decided.finished) break;
    }
    assert(end - from <= matcher_.reach());
    std::memmove(in, in + from, end - from);
    carried_ = end - from;
    return time;
}

void StreamTranslator::copyDecided() {
    while (deciders_->copyTo(out_)) {
    }
}
