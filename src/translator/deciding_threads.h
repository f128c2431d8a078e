// The matcher on threads of their own, so that blocks are decided while the ones before them are
// copied and written, several blocks at once: the translation then takes about as long as the
// reading and writing instead of as long as the deciding. It owns the input buffers, the threads
// (each with a copy of the matcher) and the hand-overs; the caller reads each block into
// space(), hands it over, and copies the decided blocks in order.
//
// Each block is decided on its own, so that no thread waits for the block before: its buffer
// begins with the input's last reach() bytes before it, and a thread decides it from there as if
// nothing before it were pending, and makes its output. Where the decisions before it really
// end is known once the block before has been copied; the seam rule (seam.h) mends the block's
// start from there, and this class only moves the blocks, their decisions and their output. In
// text the mending takes a word or two. With one thread, a caller that would wait for a block
// decides one that no thread has begun instead.
//
// Invariants: blocks are copied in the order they were handed over, each from where the
// decisions of the one before it ended; at most one a thread and three more are in hand at once
// (one being read, the others waiting, being decided, or decided and not yet copied: enough
// that a thread slower for a while does not stop the reading; two a thread measured no faster
// with three threads and took 1.2 MiB more), and a buffer is read
// into again only once its block was copied and the block after it took its last bytes. The
// threads take no signal (they stay with the thread that reads, copies and writes), and they
// are stopped and joined before the object goes, even when the caller leaves by an exception.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "translator/matcher.h"
#include "translator/output_buffer.h"
#include "translator/raw_buffer.h"
#include "translator/seam.h"

class DecidingThreads {
public:
    // `threads` threads deciding blocks of up to blockSize bytes; `matcher` is the caller's, used
    // by copyTo.
    DecidingThreads(Matcher& matcher, std::size_t blockSize, std::size_t threads);
    ~DecidingThreads();
    DecidingThreads(const DecidingThreads&) = delete;
    DecidingThreads& operator=(const DecidingThreads&) = delete;

    // Where the next block is to be read: blockSize bytes.
    std::span<unsigned char> space();
    // The first n bytes of space() are the next block; `last`: no input follows them.
    void handOver(std::size_t n, bool last);
    // After handOver: copies the oldest block not yet copied into `out` when it is decided, or
    // when it must be copied before space() is free again, or (after the last block) while any
    // is left, and says so; says none otherwise. Waits for it to be decided when it must; what a
    // matcher threw deciding it is thrown here.
    bool copyTo(OutputBuffer& out);

    // Blocks whose decisions were mended at their start, and those of them decided again to
    // their end (for tests and measurements).
    std::size_t mended() const { return mended_; }
    std::size_t redecided() const { return redecided_; }

private:
    struct Slot {
        explicit Slot(std::size_t blockSize, const Matcher& matcher)
            : made(blockSize, matcher.replacements(), nullptr) {}
        RawBuffer<unsigned char> buffer;  // reach bytes of room, the block, the slack
        std::size_t before = 0;           // the input's bytes before the block, in front of it
        std::size_t read = 0;
        bool last = false;
        bool decided = false;  // under mutex_
        // What the thread decided from the first byte in the buffer: every decision before
        // listTo (a position it decides from; listWhole: where the block's decisions end), and
        // the output of bytes [madeFrom, madeTo) from its decisions, madeFrom being the first
        // position from the block's own first byte on that it decides from (whole: madeTo is
        // where the block's decisions end; else it stopped making output there).
        DecisionList list;
        std::size_t listTo = 0;
        bool listWhole = false;
        OutputBuffer made;
        std::size_t madeFrom = 0;
        std::size_t madeTo = 0;
        bool whole = false;
        std::exception_ptr failure;
        unsigned char* bytes(std::size_t reach) { return buffer.data() + reach - before; }
        std::size_t end() const { return before + read; }
    };
    void serve(Matcher& matcher);
    // Decides the block from the first byte in its buffer and, with `make`, makes its output
    // from the block's own first byte on, as far as it goes, keeping only the decisions near
    // the block's start (all of them without `make`).
    void decide(Matcher& matcher, Slot& slot, bool make) const;
    // Copies the block from `from` on: from its thread's decisions and output where they hold.
    void copyFrom(Slot& slot, std::size_t from, OutputBuffer& out);

    Matcher& matcher_;
    std::size_t blockSize_;
    std::size_t reach_;
    std::size_t buffers_;
    // With one thread the caller would wait for it most of the time: it makes the output of
    // every block and decides those no thread has begun when it would wait. With several, they
    // make the output, and the caller only reads, copies and writes (while it decided a block,
    // no block would be read, and the threads would run out of them).
    bool callerShares_;
    std::deque<Slot> slots_;  // block k in slots_[k % buffers_]
    std::deque<Matcher> matchers_;  // one a thread
    // The caller's: the decisions mended, and how many bytes of the block copied last wait for
    // the next.
    DecisionList mendedList_;
    std::size_t waiting_ = 0;
    std::size_t mended_ = 0;
    std::size_t redecided_ = 0;
    std::mutex mutex_;
    std::condition_variable work_;     // a block was handed over, or the threads are to stop
    std::condition_variable decided_;  // a block was decided
    // Counts of blocks, under mutex_: handed over, taken by a thread, copied by the caller.
    std::size_t handed_ = 0;
    std::size_t begun_ = 0;
    std::size_t copied_ = 0;
    bool lastHanded_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once everything above is made
};
