// The deciding thread: one block at a time, handed over and back by whose turn it is; the
// block's members are written by the side whose turn it is and read after the turn changes.
#include "translator/deciding_thread.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <utility>

#include <pthread.h>

void DecisionList::append(std::span<const Matcher::Decision> more) {
    if (count_ + more.size() > list_.size()) list_.resize(std::max(2 * list_.size(), count_ + more.size()));
    if (!more.empty()) std::memcpy(list_.data() + count_, more.data(), more.size_bytes());
    count_ += more.size();
}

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

DecidingThread::DecidingThread(Matcher& matcher) : matcher_(matcher) {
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
    waitWhile(deciders);  // the block in hand, if any, is decided first
    turn_.store(stopping, std::memory_order_release);
    turn_.notify_one();
    thread_.join();
}

void DecidingThread::start(const Matcher::Block& block, DecisionList& list) {
    block_ = block;
    list_ = &list;
    turn_.store(deciders, std::memory_order_release);
    turn_.notify_one();
}

std::size_t DecidingThread::wait() {
    waitWhile(deciders);
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return to_;
}

void DecidingThread::waitWhile(Turn now) {
    using Clock = std::chrono::steady_clock;
    constexpr auto spin = std::chrono::microseconds(200);
    const Clock::time_point until = Clock::now() + spin;
    for (unsigned k = 1; turn_.load(std::memory_order_acquire) == now; ++k) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (k % 64 == 0 && Clock::now() > until) {
            for (int seen = now; seen == now; seen = turn_.load(std::memory_order_acquire)) turn_.wait(seen);
            return;
        }
    }
}

void DecidingThread::serve() {
    for (;;) {
        waitWhile(callers);
        if (turn_.load(std::memory_order_acquire) == stopping) return;
        try {
            to_ = decideAll(matcher_, block_, *list_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        turn_.store(callers, std::memory_order_release);
        turn_.notify_one();
    }
}
