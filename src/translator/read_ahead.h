// A stream input (a pipe) read on a thread of its own, one block ahead of the translation:
// while a block is translated and written, the next is taken out of the pipe, so that the
// system's work of reading the pipe is done beside the translation instead of before it. The
// blocks, their order and every failure are those of reading them in turn: a failed read (or
// the end of the input) reaches the caller at the block where it happened. The input's waiting
// hook (the keys' Ctrl+C) is called on the caller's thread, about ten times a second while it
// waits for a block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "state/files.h"
#include "translator/raw_buffer.h"

class ReadAhead {
public:
    // Starts reading `input` (a stream, read from its start) in blocks of blockSize bytes.
    // Throws std::system_error when no thread is to be had.
    ReadAhead(InputFile& input, std::size_t blockSize);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block: blockSize bytes, fewer only where the input ended (none after that). It
    // stays the caller's until the next call. Throws the FileError of its read.
    std::span<const unsigned char> next();
    // Ends the reading: returns once the thread has ended (within a read of the pipe or a
    // tenth of a second), with the input's waiting hook given back.
    void stop();

private:
    struct Slot {
        RawBuffer<unsigned char> bytes;
        std::size_t size = 0;
        bool full = false;  // read, and not yet given back by the caller
        bool last = false;  // the input ended in it, or its read failed
        std::exception_ptr error;
    };
    void read();

    InputFile& input_;
    std::function<void()> hook_;
    std::size_t blockSize_;
    Slot slots_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stopping_{false};
    int handed_ = -1;    // the slot the caller holds
    int nextSlot_ = 0;   // the slot the caller gets next
    bool ended_ = false; // the caller has had the last block
    std::thread thread_;  // last: it starts once everything above is made
};
