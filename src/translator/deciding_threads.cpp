// The deciding threads: blocks counted as they are handed over, taken by a thread and copied, the
// counts and each block's "decided" under one mutex; a hand-over wakes a thread, a decided block
// the caller.
// Mending a block's start is the caller's, in copyTo, and so (with one thread) is deciding blocks
// no thread has begun when it would wait.
#include "translator/deciding_threads.h"

#include <algorithm>
#include <cassert>
#include <csignal>
#include <cstring>

#include <pthread.h>

namespace {

using Decision = Matcher::Decision;
using seam::decideInto;
using seam::endingAfter;
using seam::endOf;
using seam::fromPosition;

// A block's first try at mending decides this many bytes past the point it starts from.
constexpr std::size_t mendWindow = 4096;
// A thread makes a block's output this many decisions at a time.
constexpr std::size_t makeBatch = 1024;

}  // namespace

DecidingThreads::DecidingThreads(Matcher& matcher, std::size_t blockSize, std::size_t threads)
    : matcher_(matcher),
      blockSize_(blockSize),
      reach_(matcher.reach()),
      buffers_(threads + 3),
      callerShares_(threads == 1) {
    assert(threads > 0);
    for (std::size_t k = 0; k < buffers_; ++k) {
        slots_.emplace_back(blockSize, matcher);
        slots_.back().buffer.resize(reach_ + blockSize + Matcher::slack);
    }
    for (std::size_t t = 0; t < threads; ++t) matchers_.emplace_back(matcher);
    // The threads start with every signal blocked, so that each one reaches the thread whose
    // waiting reads and writes it must cut short.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        for (Matcher& own : matchers_) threads_.emplace_back([this, &own] { serve(own); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

DecidingThreads::~DecidingThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();  // after the blocks in hand are decided
}

std::span<unsigned char> DecidingThreads::space() {
    return {slots_[handed_ % buffers_].buffer.data() + reach_, blockSize_};
}

void DecidingThreads::handOver(std::size_t n, bool last) {
    Slot& slot = slots_[handed_ % buffers_];
    // The input's last bytes before the block, from the block before (which holds the ones
    // before it in the same way): its buffer is read into again only after this one is handed.
    slot.before = 0;
    if (handed_ > 0) {
        Slot& previous = slots_[(handed_ - 1) % buffers_];
        slot.before = std::min(reach_, previous.end());
        std::memcpy(slot.buffer.data() + reach_ - slot.before,
                    previous.bytes(reach_) + previous.end() - slot.before, slot.before);
    }
    slot.read = n;
    slot.last = last;
    {
        std::lock_guard lock(mutex_);
        ++handed_;
        lastHanded_ = last;
    }
    work_.notify_one();
}

bool DecidingThreads::copyTo(OutputBuffer& out) {
    std::unique_lock lock(mutex_);
    if (copied_ == handed_) return false;
    Slot& slot = slots_[copied_ % buffers_];
    // The next block goes where block handed_ - buffers_ was: that one must have been copied.
    const bool must = lastHanded_ || copied_ + buffers_ <= handed_;
    if (!must && !slot.decided) return false;
    // Rather than wait, the caller decides blocks that no thread has begun (their output is
    // made as they are copied).
    while (callerShares_ && !slot.decided && begun_ < handed_) {
        Slot& other = slots_[begun_ % buffers_];
        ++begun_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            decide(matcher_, other, false);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        other.failure = failure;
        other.decided = true;
    }
    decided_.wait(lock, [&slot] { return slot.decided; });
    if (slot.failure) std::rethrow_exception(slot.failure);
    lock.unlock();
    // Where the decisions of the block before ended, in this block's bytes.
    assert(waiting_ <= slot.before);
    copyFrom(slot, slot.before - waiting_, out);
    lock.lock();
    slot.decided = false;
    ++copied_;
    return true;
}

void DecidingThreads::copyFrom(Slot& slot, std::size_t from, OutputBuffer& out) {
    const unsigned char* const bytes = slot.bytes(reach_);
    const std::size_t end = slot.end();
    const Matcher::Block block = matcher_.blockOver(bytes, end, slot.last);
    // Decides the block from a position both ways decide from on, here, and copies it.
    auto decideRest = [&](std::size_t at) {
        mendedList_.clear();
        const std::size_t to = decideInto(matcher_, block, at, mendedList_);
        out.emit(bytes, mendedList_.decisions(), at, to);
        return to;
    };
    // The thread's decisions hold from `join` on; before it, those mended here.
    const std::span<const Decision> after = endingAfter(slot.list.decisions(), from);
    const seam::Mended mended = seam::mend(matcher_, block, from, after, slot.listTo, mendWindow, mendedList_);
    mended_ += mended.needed;
    out.emit(bytes, mendedList_.decisions(), from, mended.to);
    if (!mended.meets) {
        ++redecided_;
        waiting_ = end - mended.to;
        return;
    }
    const std::size_t join = mended.to;
    const std::span<const Decision> rest = fromPosition(after, join);
    std::size_t to = 0;  // where the block's decisions end
    if (join <= slot.madeFrom) {
        // The thread's own output from madeFrom to madeTo, the decisions before it copied here.
        const std::span<const Decision> made = fromPosition(rest, slot.madeFrom);
        out.emit(bytes, rest.first(rest.size() - made.size()), join, slot.madeFrom);
        out.put(slot.made.held());
        to = slot.whole ? slot.madeTo : decideRest(slot.madeTo);
    } else {
        // Its output begins before `join`: its decisions from there on, as far as it kept them.
        out.emit(bytes, rest, join, slot.listTo);
        to = slot.listWhole ? slot.listTo : decideRest(slot.listTo);
    }
    waiting_ = end - to;
}

void DecidingThreads::decide(Matcher& matcher, Slot& slot, bool make) const {
    const unsigned char* const bytes = slot.bytes(reach_);
    const Matcher::Block block = matcher.blockOver(bytes, slot.end(), slot.last);
    slot.list.clear();
    slot.made.clear();
    // The decisions near the block's start are kept, for mending it; without `make`, all of them.
    const std::size_t keep = make ? slot.before + mendWindow + reach_ : SIZE_MAX;
    std::size_t from = 0;
    bool finished = false;
    while (!finished && from < keep) {
        const Matcher::Decided decided = matcher.decide(block, from);
        slot.list.append(decided.decisions);
        from = decided.to;
        finished = decided.finished;
    }
    slot.listTo = from;
    slot.listWhole = finished;
    if (!make) {
        slot.madeFrom = slot.madeTo = from;
        slot.whole = true;
        return;
    }
    // The output from the first position it decides from in the block's own bytes on, in
    // batches of decisions until it is as long as the block: a table that makes much more of
    // each byte leaves the rest to the caller instead of growing the output without bound.
    const std::span<const Decision> across = endingAfter(slot.list.decisions(), slot.before);
    std::size_t at = !across.empty() && across.front().position < slot.before ? endOf(across.front()) : slot.before;
    at = std::min(at, from);
    const std::span<const Decision> inBlock = fromPosition(across, at);
    slot.madeFrom = at;
    // Makes the output of bytes [at, upTo) with the decisions (all within); false when it
    // stopped short, at a position it decides from.
    auto makeUpTo = [&](std::span<const Decision> decisions, std::size_t upTo) {
        while (at < upTo) {
            if (slot.made.held().size() > blockSize_) return false;
            const std::size_t n = std::min(makeBatch, decisions.size());
            const std::size_t batchTo = n < decisions.size() ? decisions[n].position : upTo;
            slot.made.emit(bytes, decisions.first(n), at, batchTo);
            decisions = decisions.subspan(n);
            at = batchTo;
        }
        return true;
    };
    bool going = makeUpTo(inBlock, from);
    while (going && !finished) {
        const Matcher::Decided decided = matcher.decide(block, from);
        from = decided.to;
        finished = decided.finished;
        going = makeUpTo(decided.decisions, from);
    }
    slot.madeTo = at;
    slot.whole = going && finished;
}

void DecidingThreads::serve(Matcher& matcher) {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || begun_ < handed_; });
        if (stopping_) return;
        Slot& slot = slots_[begun_ % buffers_];
        ++begun_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            decide(matcher, slot, !callerShares_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.failure = failure;
        slot.decided = true;
        decided_.notify_one();  // only the caller waits for it
    }
}
