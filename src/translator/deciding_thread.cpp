// The deciding thread: one block at a time handed over under a mutex, its end announced the same
// way.
#include "translator/deciding_thread.h"

#include <algorithm>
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
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();  // after the block in hand, if any, is decided
}

void DecidingThread::start(const Matcher::Block& block, DecisionList& list) {
    {
        std::lock_guard lock(mutex_);
        block_ = block;
        list_ = &list;
        given_ = true;
    }
    changed_.notify_all();
}

std::size_t DecidingThread::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !given_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return to_;
}

void DecidingThread::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return given_ || stopping_; });
        if (!given_) return;
        const Matcher::Block block = block_;
        DecisionList& list = *list_;
        lock.unlock();
        std::size_t to = 0;
        std::exception_ptr failure;
        try {
            to = decideAll(matcher_, block, list);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        to_ = to;
        failure_ = failure;
        given_ = false;
        changed_.notify_all();
    }
}
