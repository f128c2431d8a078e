// A pipe as the output, written on a thread of its own: the translated bytes of a full buffer
// are handed over whole (the buffers are swapped, not copied) and written while the next
// buffer is made, so that the system's work of putting them into the pipe is done beside the
// translation. The bytes reach the output in order, each once, and output.written() counts
// those written; a failed write reaches the caller at its next hand-over, put or drain(), and
// nothing is written after it. A terminating signal cuts short a write that waits, as it does
// on the caller's thread.
#pragma once

#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <span>
#include <thread>

#include "state/files.h"
#include "translator/output_buffer.h"
#include "translator/raw_buffer.h"

class WriteBehind : public ByteSink {
public:
    // Throws std::system_error when no thread is to be had.
    explicit WriteBehind(OutputFile& output);
    ~WriteBehind() override;
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // After the bytes handed over before: written on this thread.
    void put(std::span<const unsigned char> bytes) override;
    bool take(RawBuffer<unsigned char>& buffer, std::size_t n) override;
    // Returns once every byte handed over is written; throws the FileError of a failed write.
    void drain();
    // Ends the writing thread once the write under way (if any) is over: at once when a
    // terminating signal has come. Throws nothing; written() then counts what was written.
    void stop();

private:
    void write();
    // Waits until the thread has nothing in hand; a terminating signal meanwhile cuts its
    // write short.
    void waitIdle(std::unique_lock<std::mutex>& lock);
    void rethrow();

    OutputFile& output_;
    sigset_t writing_;                // the signal mask while the thread writes: the caller's
    RawBuffer<unsigned char> spare_;  // the buffer the thread writes, or the one to give back
    std::size_t pending_ = 0;         // bytes of spare_ to write
    bool busy_ = false;               // the thread has bytes in hand
    bool stopping_ = false;
    std::exception_ptr error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: it starts once everything above is made
};
