// The pipe written behind: the bytes in order and each once, whether handed over in a buffer
// or put; a failed write reported at the next hand-over, with nothing written after it; a
// terminating signal that cuts short a write waiting for a reader who never reads.
#include "translator/write_behind.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "console/signals.h"

namespace {

// A pipe: the write end as an output, the read end the test's.
struct PipeOutput {
    PipeOutput() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        readEnd = ends[0];
        output.emplace(OutputFile::adoptStandardOutput(FileHandle(ends[1])));
    }
    ~PipeOutput() {
        if (readEnd >= 0) ::close(readEnd);
    }
    // Everything the pipe gives until its end.
    std::vector<unsigned char> readAll() const {
        std::vector<unsigned char> bytes;
        unsigned char piece[65536];
        for (;;) {
            const ssize_t n = ::read(readEnd, piece, sizeof piece);
            if (n <= 0) return bytes;
            bytes.insert(bytes.end(), piece, piece + n);
        }
    }
    int readEnd = -1;
    std::optional<OutputFile> output;
};

RawBuffer<unsigned char> filled(std::size_t size, std::size_t used, unsigned char first) {
    RawBuffer<unsigned char> buffer(size);
    for (std::size_t i = 0; i < used; ++i) buffer[i] = static_cast<unsigned char>(first + i * 13);
    return buffer;
}

// Buffers handed over and bytes put, in turn, reach the pipe in that order, each once; the
// buffer given back has the size of the one taken.
TEST(WriteBehind, BytesReachThePipeInOrderEachOnce) {
    PipeOutput pipe;
    std::vector<unsigned char> got;
    std::thread reader([&] { got = pipe.readAll(); });
    std::vector<unsigned char> expected;
    {
        WriteBehind behind(*pipe.output);
        for (int round = 0; round < 20; ++round) {
            const std::size_t used = 100000 + 7919 * static_cast<std::size_t>(round);
            RawBuffer<unsigned char> buffer = filled(300000, used, static_cast<unsigned char>(round));
            expected.insert(expected.end(), buffer.data(), buffer.data() + used);
            ASSERT_TRUE(behind.take(buffer, used));
            EXPECT_EQ(buffer.size(), 300000u);
            if (round % 3 == 0) {
                const std::vector<unsigned char> direct(5000, static_cast<unsigned char>(round));
                behind.put(direct);
                expected.insert(expected.end(), direct.begin(), direct.end());
            }
        }
        behind.drain();
        EXPECT_EQ(pipe.output->written(), static_cast<std::int64_t>(expected.size()));
    }
    pipe.output.reset();  // the end of the pipe for the reader
    reader.join();
    EXPECT_EQ(got, expected);
}

// A pipe whose reader has gone: the write fails on the thread, and the failure comes out of
// the next hand-over (and of every call after it), with nothing written.
TEST(WriteBehind, AFailedWriteIsReportedAtTheNextHandOver) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    PipeOutput pipe;
    ::close(pipe.readEnd);
    pipe.readEnd = -1;
    {
        WriteBehind behind(*pipe.output);
        RawBuffer<unsigned char> buffer = filled(4096, 4096, 1);
        ASSERT_TRUE(behind.take(buffer, 4096));
        int error = 0;
        try {
            behind.take(buffer, 4096);
        } catch (const FileError& failure) {
            error = failure.error();
        }
        EXPECT_EQ(error, EPIPE);
        EXPECT_THROW(behind.drain(), FileError);
        EXPECT_THROW(behind.put(std::vector<unsigned char>(10, 'x')), FileError);
    }
    EXPECT_EQ(pipe.output->written(), 0);
    std::signal(SIGPIPE, previous);
}

// A reader who never reads: the thread's write waits, and a terminating signal (taken by this
// thread) cuts it short; the wait for the thread ends with the interrupted write's failure,
// and what the pipe took is counted.
TEST(WriteBehind, ATerminatingSignalCutsAWaitingWriteShort) {
    std::signal(SIGTERM, SIG_DFL);
    PipeOutput pipe;
    SignalWatch watch;
    std::optional<WriteBehind> behind;
    behind.emplace(*pipe.output);
    constexpr std::size_t size = 4 << 20;  // far more than the pipe holds
    RawBuffer<unsigned char> buffer = filled(size, size, 7);
    ASSERT_TRUE(behind->take(buffer, size));
    const pthread_t caller = pthread_self();
    std::thread signaller([caller] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pthread_kill(caller, SIGTERM);
    });
    int error = 0;
    try {
        behind->drain();
    } catch (const FileError& failure) {
        error = failure.error();
    }
    signaller.join();
    EXPECT_EQ(error, EINTR);
    behind->stop();
    EXPECT_GT(pipe.output->written(), 0);
    EXPECT_LT(pipe.output->written(), static_cast<std::int64_t>(size));
    EXPECT_EQ(SignalWatch::pending(), SIGTERM);
}

}  // namespace
