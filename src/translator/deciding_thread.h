// The matcher on a thread of its own, so that blocks are decided while the ones before them are
// copied and written: the translation then takes about as long as the slower of the two instead
// of both one after the other. It owns three input buffers, the thread and the hand-overs; the
// caller reads each block into space(), hands it over, and copies the decided blocks in order.
//
// Invariants: blocks are decided in the order they were handed over, each after the bytes that
// waited at the end of the one before it were put in front of its own (the thread does that, so
// that neither side waits for the other at a hand-over while the other has work), and at most
// three blocks are in hand at once: one being read, the others waiting, being decided, or
// decided and not yet copied. A buffer is read into again only once its block was copied and
// its waiting bytes moved on. The thread takes no signal (they stay with the thread that reads,
// copies and writes), and it is stopped and joined before the object goes, even when the caller
// leaves by an exception.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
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

class DecidingThread {
public:
    // Blocks of up to blockSize bytes.
    DecidingThread(Matcher& matcher, std::size_t blockSize);
    ~DecidingThread();
    DecidingThread(const DecidingThread&) = delete;
    DecidingThread& operator=(const DecidingThread&) = delete;

    // Where the next block is to be read: blockSize bytes.
    std::span<unsigned char> space();
    // The first n bytes of space() are the next block; `last`: no input follows them.
    void handOver(std::size_t n, bool last);
    // A decided block, to be copied by the caller in the order given.
    struct Decided {
        const unsigned char* bytes;
        std::span<const Matcher::Decision> decisions;
        std::size_t to;  // bytes from here on went to the next block
    };
    // After handOver: the oldest block not yet copied when it must be copied before space() is
    // free again, or (after the last block) while any is left; none otherwise. Waits for it to
    // be decided; what the matcher threw deciding it is thrown here.
    std::optional<Decided> toCopy();
    // The block toCopy gave has been copied: its buffer may be read into again.
    void copied();

private:
    static constexpr std::size_t buffers = 3;
    struct Slot {
        RawBuffer<unsigned char> buffer;
        std::size_t read = 0;  // bytes read into it, after room for those that wait
        bool last = false;
        unsigned char* bytes = nullptr;  // the block: the bytes that waited, then those read
        std::size_t end = 0;
        std::size_t to = 0;
        DecisionList list;
    };
    void serve();

    Matcher& matcher_;
    std::size_t blockSize_;
    std::size_t reach_;
    Slot slots_[buffers];  // block k in slots_[k % buffers]
    std::mutex mutex_;
    std::condition_variable changed_;
    // Counts of blocks, under mutex_: handed over, begun by the thread (the bytes that waited
    // at the end of the one before put in front), decided, copied by the caller.
    std::size_t handed_ = 0;
    std::size_t begun_ = 0;
    std::size_t decided_ = 0;
    std::size_t copied_ = 0;
    bool lastHanded_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;  // deciding block decided_ - 1; nothing after it is decided
    std::thread thread_;  // last: it starts once everything above is made
};
