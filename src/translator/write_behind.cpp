// The writing thread, the swap of the buffers and the waits for the thread.
#include "translator/write_behind.h"

#include <pthread.h>

#include <chrono>
#include <utility>

#include "console/signals.h"

WriteBehind::WriteBehind(OutputFile& output) : output_(output) {
    // The thread starts with every signal blocked and takes them, as this thread does, only
    // while it writes: one that comes then cuts that write short, and every other reaches this
    // thread, whose own waits it must end.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &writing_);
    try {
        thread_ = std::thread([this] { write(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &writing_, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &writing_, nullptr);
}

WriteBehind::~WriteBehind() { stop(); }

void WriteBehind::write() {
    sigset_t all;
    sigfillset(&all);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || busy_; });
        if (!busy_) return;
        const std::span<const unsigned char> bytes(spare_.data(), pending_);
        lock.unlock();
        std::exception_ptr error;
        pthread_sigmask(SIG_SETMASK, &writing_, nullptr);
        try {
            output_.write(bytes);
        } catch (...) {
            error = std::current_exception();
        }
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        lock.lock();
        if (error) error_ = error;
        busy_ = false;
        pending_ = 0;
        changed_.notify_all();
    }
}

void WriteBehind::waitIdle(std::unique_lock<std::mutex>& lock) {
    while (busy_) {
        if (changed_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout && busy_) {
            // A write that waits for a reader is cut short as on this thread: by the signal.
            if (const int number = SignalWatch::pending(); number != 0) pthread_kill(thread_.native_handle(), number);
        }
    }
}

void WriteBehind::rethrow() {
    if (error_) std::rethrow_exception(error_);
}

bool WriteBehind::take(RawBuffer<unsigned char>& buffer, std::size_t n) {
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    rethrow();
    if (spare_.size() != buffer.size()) spare_.resize(buffer.size());
    std::swap(spare_, buffer);
    pending_ = n;
    busy_ = n > 0;
    changed_.notify_all();
    return true;
}

void WriteBehind::put(std::span<const unsigned char> bytes) {
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
        rethrow();
    }
    output_.write(bytes);
}

void WriteBehind::drain() {
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    rethrow();
}

void WriteBehind::stop() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        waitIdle(lock);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}
