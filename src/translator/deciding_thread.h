// The matcher on a thread of its own, so that a block is decided while the one before it is
// copied and written: the translation then takes about as long as the slower of the two instead
// of both one after the other. It owns the thread and the hand-over; the blocks, their bytes and
// their decisions stay the caller's. Invariants: at most one block is being decided at a time,
// and the caller touches neither that block's bytes nor its decisions until wait() returns; the
// thread takes no signal (they stay with the thread that reads, copies and writes), and it is
// stopped and joined before the object goes, even when the caller leaves by an exception.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <span>
#include <thread>

#include "translator/matcher.h"
#include "translator/raw_buffer.h"

// The decisions of a whole block, in order.
class DecisionList {
public:
    std::span<const Matcher::Decision> decisions() const { return {list_.data(), count_}; }
    void clear() { count_ = 0; }
    void append(std::span<const Matcher::Decision> more);

private:
    RawBuffer<Matcher::Decision> list_;
    std::size_t count_ = 0;
};

// Decides the block from its first byte on: its decisions go into `list` (cleared first);
// returns where the bytes begin that wait for more input (block.end when none do).
std::size_t decideAll(Matcher& matcher, const Matcher::Block& block, DecisionList& list);

class DecidingThread {
public:
    explicit DecidingThread(Matcher& matcher);
    ~DecidingThread();
    DecidingThread(const DecidingThread&) = delete;
    DecidingThread& operator=(const DecidingThread&) = delete;

    // Starts decideAll on the block; the block started before must have been waited for.
    void start(const Matcher::Block& block, DecisionList& list);
    // Waits for the block started last and gives what decideAll returned; what the matcher
    // threw is thrown here.
    std::size_t wait();

private:
    void serve();

    Matcher& matcher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Matcher::Block block_{};
    DecisionList* list_ = nullptr;
    bool given_ = false;  // a block waits to be decided or is being decided
    bool stopping_ = false;
    std::size_t to_ = 0;
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once everything above is made
};
