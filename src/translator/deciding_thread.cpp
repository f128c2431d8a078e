// The deciding thread: blocks counted as they are handed over, begun, decided and copied, the
// counts under one mutex; whoever changes one wakes the other side.
#include "translator/deciding_thread.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include <pthread.h>

void DecisionList::append(std::span<const Matcher::Decision> more) {
    if (count_ + more.size() > list_.size()) list_.resize(std::max(2 * list_.size(), count_ + more.size()));
    if (!more.empty()) std::memcpy(list_.data() + count_, more.data(), more.size_bytes());
    count_ += more.size();
}

namespace {

// Decides the block from its first byte on: its decisions go into `list` (cleared first);
// returns where the bytes begin that wait for more input (block.end when none do).
std::size_t decideAll(Matcher& matcher, const Matcher::Block& block, DecisionList& list) {
    list.clear();
    std::size_t from = 0;
    for (;;) {
        const Matcher::Decided decided = matcher.decide(block, from);
        list.append(decided.decisions);
        from = decided.to;
        if (decided.finished) return from;
    }
}

}  // namespace

DecidingThread::DecidingThread(Matcher& matcher, std::size_t blockSize)
    : matcher_(matcher), blockSize_(blockSize), reach_(matcher.reach()) {
    for (Slot& slot : slots_) slot.buffer.resize(reach_ + blockSize + Matcher::slack);
    // The thread starts with every signal blocked, so that each one reaches the thread whose
    // waiting reads and writes it must cut short.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        thread_ = std::thread([this] { serve(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

DecidingThread::~DecidingThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();  // after the block in hand, if any, is decided
}

std::span<unsigned char> DecidingThread::space() {
    return {slots_[handed_ % buffers].buffer.data() + reach_, blockSize_};
}

void DecidingThread::handOver(std::size_t n, bool last) {
    {
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[handed_ % buffers];
        slot.read = n;
        slot.last = last;
        ++handed_;
        lastHanded_ = last;
    }
    changed_.notify_all();
}

std::optional<DecidingThread::Decided> DecidingThread::toCopy() {
    std::unique_lock lock(mutex_);
    // The next block goes where block handed_ - buffers was: that one must have been copied...
    const bool must = lastHanded_ ? copied_ < handed_ : copied_ + buffers <= handed_;
    if (!must) {
        // ... and the bytes that waited at its end moved on, which the thread does as it begins
        // the block after it.
        changed_.wait(lock, [this] { return handed_ < buffers || begun_ + 1 >= handed_; });
        return std::nullopt;
    }
    changed_.wait(lock, [this] { return decided_ > copied_; });
    if (failure_ && decided_ == copied_ + 1) std::rethrow_exception(failure_);
    const Slot& slot = slots_[copied_ % buffers];
    return Decided{slot.bytes, slot.list.decisions(), slot.to};
}

void DecidingThread::copied() {
    std::lock_guard lock(mutex_);
    ++copied_;
}

void DecidingThread::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || begun_ < handed_; });
        if (stopping_) return;
        const std::size_t k = begun_;
        Slot& slot = slots_[k % buffers];
        const std::size_t read = slot.read;
        const bool last = slot.last;
        lock.unlock();
        unsigned char* const start = slot.buffer.data() + reach_;
        std::size_t waiting = 0;
        if (k > 0) {
            const Slot& before = slots_[(k - 1) % buffers];
            waiting = before.end - before.to;
            std::memcpy(start - waiting, before.bytes + before.to, waiting);
        }
        slot.bytes = start - waiting;
        slot.end = waiting + read;
        lock.lock();
        ++begun_;
        changed_.notify_all();
        lock.unlock();
        std::size_t to = 0;
        std::exception_ptr failure;
        try {
            to = decideAll(matcher_, matcher_.blockOver(slot.bytes, slot.end, last), slot.list);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.to = to;
        failure_ = failure;
        ++decided_;
        changed_.notify_all();
        if (failure) return;  // the caller throws it when it comes to this block
    }
}
