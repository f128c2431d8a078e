// The stream read a block ahead: the blocks in order and whole up to the end, the hook asked on
// the caller's thread while a block is awaited, and a stop that never waits for a writer or
// for the caller.
#include "translator/read_ahead.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A pipe whose read end is an input stream; the write end is the test's.
struct PipeInput {
    PipeInput() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        writeEnd = ends[1];
        input.emplace(InputFile::adopt(FileHandle(ends[0])));
    }
    ~PipeInput() { closeWriter(); }
    void closeWriter() {
        if (writeEnd >= 0) ::close(writeEnd);
        writeEnd = -1;
    }
    // Writes the bytes in pieces of `pieceSize`, then closes the write end.
    void writeAll(const std::vector<unsigned char>& bytes, std::size_t pieceSize) {
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min(pieceSize, bytes.size() - at);
            const ssize_t done = ::write(writeEnd, bytes.data() + at, n);
            ASSERT_GT(done, 0);
            at += static_cast<std::size_t>(done);
        }
        closeWriter();
    }
    int writeEnd = -1;
    std::optional<InputFile> input;
};

std::vector<unsigned char> patterned(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
}

// Whatever pieces the writer writes in, the blocks are the stream's bytes in order, each one
// whole but the last; then the end, however often it is asked for. The input sizes put the
// end in the middle of a block, at a block's end, and before the first block ends.
TEST(ReadAhead, BlocksAreTheStreamInOrderAndWholeUpToTheEnd) {
    struct Case {
        std::size_t size, blockSize, pieceSize;
    } cases[] = {{3 * 100000 + 4321, 100000, 7919}, {4 * 65536, 65536, 65536}, {1000, 300000, 1}, {0, 4096, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in blocks of " + std::to_string(c.blockSize));
        PipeInput pipe;
        const std::vector<unsigned char> bytes = patterned(c.size);
        std::thread writer([&] { pipe.writeAll(bytes, c.pieceSize); });
        std::vector<unsigned char> got;
        {
            ReadAhead ahead(*pipe.input, c.blockSize);
            for (;;) {
                const std::span<const unsigned char> block = ahead.next();
                got.insert(got.end(), block.begin(), block.end());
                if (block.size() < c.blockSize) break;
            }
            EXPECT_TRUE(ahead.next().empty());
            EXPECT_TRUE(ahead.next().empty());
        }
        writer.join();
        EXPECT_EQ(got, bytes);
    }
}

// While the caller waits for a block, the input's hook is asked on the caller's thread (it
// polls the keys, which belong to that thread), and it is the input's again after the stop.
TEST(ReadAhead, TheHookIsAskedOnTheCallersThreadWhileABlockIsAwaited) {
    PipeInput pipe;
    int asked = 0;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    pipe.input->whileWaiting([&] {
        ++asked;
        if (std::this_thread::get_id() != caller) elsewhere = true;
    });
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        pipe.writeAll(patterned(10), 10);
    });
    {
        ReadAhead ahead(*pipe.input, 4096);
        EXPECT_EQ(ahead.next().size(), 10u);
    }
    writer.join();
    EXPECT_GE(asked, 2);
    EXPECT_FALSE(elsewhere);
    // A hook that ends the wait ends it there; after the stop the input's own reads ask it.
    PipeInput silent;
    asked = 0;
    silent.input->whileWaiting([&] {
        if (++asked >= 2) throw std::runtime_error("given up");
    });
    {
        ReadAhead ahead(*silent.input, 4096);
        EXPECT_THROW(ahead.next(), std::runtime_error);
    }
    EXPECT_EQ(asked, 2);
    unsigned char byte = 0;
    EXPECT_THROW(silent.input->readAt(1, std::span(&byte, 1)), std::runtime_error);
    EXPECT_EQ(asked, 3);
}

// A stop ends the reading thread at once, whether it waits for a writer that never writes or
// for the caller to take the blocks it has read.
TEST(ReadAhead, AStopWaitsNeitherForTheWriterNorForTheCaller) {
    for (bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "the caller takes one block of many" : "nobody writes");
        PipeInput pipe;
        if (writes) {
            const std::vector<unsigned char> bytes = patterned(60000);
            ASSERT_EQ(::write(pipe.writeEnd, bytes.data(), bytes.size()), 60000);
        }
        const auto start = std::chrono::steady_clock::now();
        {
            ReadAhead ahead(*pipe.input, 4096);
            if (writes) {
                EXPECT_EQ(ahead.next().size(), 4096u);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            ahead.stop();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

}  // namespace
