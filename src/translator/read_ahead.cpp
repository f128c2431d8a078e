// The reading thread and the hand-over of its two blocks.
#include "translator/read_ahead.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "console/signals.h"

namespace {

// Reads of the pipe in pieces of this size at most, so that a stop is seen between them.
constexpr std::size_t piece = std::size_t{256} << 10;

struct Stopped {};

}  // namespace

ReadAhead::ReadAhead(InputFile& input, std::size_t blockSize)
    : input_(input), hook_(input.takeWaitingHook()), blockSize_(blockSize) {
    for (Slot& slot : slots_) slot.bytes.resize(blockSize);
    // Asked while the reading thread waits for the writer: it ends the wait when told to stop.
    input_.whileWaiting([this] {
        if (stopping_.load()) throw Stopped{};
    });
    // The thread starts with every signal blocked, so that each one reaches the caller's
    // thread, whose waiting writes it must cut short; the reads see it as before (EINTR).
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        thread_ = std::thread([this] { read(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        input_.whileWaiting(std::move(hook_));
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    input_.whileWaiting(std::move(hook_));
}

void ReadAhead::read() {
    std::int64_t position = 1;
    for (int at = 0;; at ^= 1) {
        Slot& slot = slots_[at];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_.load() || (!slot.full && handed_ != at); });
            if (stopping_) return;
        }
        std::size_t size = 0;
        bool last = false;
        std::exception_ptr error;
        try {
            while (size < blockSize_ && !stopping_.load()) {
                const std::size_t wanted = std::min(piece, blockSize_ - size);
                const std::size_t got = input_.readAt(position, std::span(slot.bytes.data() + size, wanted));
                size += got;
                position += static_cast<std::int64_t>(got);
                if (got < wanted) {
                    last = true;
                    break;
                }
            }
        } catch (const Stopped&) {
            return;
        } catch (...) {
            error = std::current_exception();
            last = true;
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            slot.size = size;
            slot.last = last;
            slot.error = error;
            slot.full = true;
        }
        changed_.notify_all();
        if (last) return;
    }
}

std::span<const unsigned char> ReadAhead::next() {
    std::unique_lock lock(mutex_);
    if (handed_ >= 0) {
        slots_[handed_].full = false;
        handed_ = -1;
        changed_.notify_all();
    }
    if (ended_) return {};
    Slot& slot = slots_[nextSlot_];
    while (!slot.full) {
        // As a read that waits does: a terminating signal ends the wait (the hook may have
        // raised it), before the hook is asked again.
        if (SignalWatch::pending() != 0) throw FileError(std::string("read: ") + std::strerror(EINTR), EINTR);
        if (changed_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout && !slot.full &&
            hook_) {
            lock.unlock();
            hook_();
            lock.lock();
        }
    }
    if (slot.last) ended_ = true;
    if (slot.error) {
        slot.full = false;
        std::rethrow_exception(slot.error);
    }
    handed_ = nextSlot_;
    nextSlot_ ^= 1;
    return {slot.bytes.data(), slot.size};
}
