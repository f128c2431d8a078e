// The self-pipe watch with signals raised in the test process itself, and the write that a
// terminating signal cuts short.
#include "console/signals.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "console/program_end.h"

namespace {

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(SignalWatch, ResizeIsTakenOnceAndTheFirstEndStays) {
    std::signal(SIGTERM, SIG_DFL);  // not ignored, whatever this test was started with
    std::signal(SIGHUP, SIG_DFL);
    SignalWatch watch;
    EXPECT_FALSE(readable(watch.fd()));
    EXPECT_FALSE(watch.takeResize());
    EXPECT_EQ(SignalWatch::pending(), 0);
    EXPECT_NO_THROW(SignalWatch::endIfPending());

    raise(SIGWINCH);
    raise(SIGWINCH);
    EXPECT_TRUE(readable(watch.fd()));
    EXPECT_TRUE(watch.takeResize());
    EXPECT_FALSE(watch.takeResize());
    EXPECT_FALSE(readable(watch.fd()));
    EXPECT_EQ(SignalWatch::pending(), 0);

    raise(SIGTERM);
    EXPECT_TRUE(readable(watch.fd()));
    EXPECT_FALSE(watch.takeResize());
    // Nothing takes the end away: every later check sees it, and a second one changes nothing.
    EXPECT_EQ(SignalWatch::pending(), SIGTERM);
    raise(SIGHUP);
    EXPECT_EQ(SignalWatch::pending(), SIGTERM);
    try {
        SignalWatch::endIfPending();
        ADD_FAILURE() << "a pending end should end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 128 + SIGTERM);
    }
}

// The process lives on through repeated requests, so that the terminal can be given back.
TEST(SignalWatchDeathTest, RepeatedRequestsLeaveTheEndToTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGINT, SIG_DFL);
            SignalWatch watch;
            for (int i = 0; i < 5; ++i) raise(SIGTERM);
            raise(SIGINT);
            std::_Exit(SignalWatch::pending() == SIGTERM ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST(SignalWatch, EveryTerminatingSignalIsCaught) {
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        std::signal(number, SIG_DFL);  // not ignored, whatever this test was started with
        SignalWatch watch;
        EXPECT_EQ(SignalWatch::pending(), 0) << number;
        raise(number);
        EXPECT_EQ(SignalWatch::pending(), number) << number;
    }
    EXPECT_EQ(SignalWatch::pending(), 0);  // without a watch
}

// As under nohup: a signal ignored before the watch stays ignored while it watches.
TEST(SignalWatch, ASignalIgnoredBeforeStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    {
        SignalWatch watch;
        raise(SIGHUP);
        EXPECT_EQ(SignalWatch::pending(), 0);
        raise(SIGTERM);
        EXPECT_EQ(SignalWatch::pending(), SIGTERM);
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

TEST(SignalWatch, PreviousHandlersComeBack) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    { SignalWatch watch; }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

// A pipe whose reader never reads, filled to the brim.
struct FullPipe {
    FullPipe() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
        ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
        const std::vector<char> chunk(4096, 'x');
        while (::write(writeEnd, chunk.data(), chunk.size()) > 0) {
        }
        ::fcntl(writeEnd, F_SETFL, 0);
    }
    ~FullPipe() {
        ::close(readEnd);
        ::close(writeEnd);
    }
    int readEnd;
    int writeEnd;
};

// A write that waits for a reader returns EINTR when the signal comes; once it has come, a
// write that would wait returns at once, and one with room takes what fits without waiting.
TEST(WriteUnlessEnding, ATerminatingSignalEndsAWaitingWrite) {
    std::signal(SIGTERM, SIG_DFL);
    SignalWatch watch;
    FullPipe pipe;
    const pthread_t writer = pthread_self();
    std::thread signaller([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(writer, SIGTERM);
    });
    const char byte = 'y';
    errno = 0;
    EXPECT_EQ(writeUnlessEnding(pipe.writeEnd, &byte, 1), -1);
    EXPECT_EQ(errno, EINTR);
    signaller.join();
    ASSERT_EQ(SignalWatch::pending(), SIGTERM);

    errno = 0;
    EXPECT_EQ(writeUnlessEnding(pipe.writeEnd, &byte, 1), -1);
    EXPECT_EQ(errno, EINTR);
    // Room for a while: more than PIPE_BUF asked for, PIPE_BUF taken at most.
    std::vector<char> room(16 * 4096);
    ASSERT_GT(::read(pipe.readEnd, room.data(), room.size()), 2 * PIPE_BUF);
    const ssize_t n = writeUnlessEnding(pipe.writeEnd, room.data(), room.size());
    EXPECT_GT(n, 0);
    EXPECT_LE(n, PIPE_BUF);
}

TEST(WriteUnlessEnding, WithoutASignalEveryByteIsWritten) {
    SignalWatch watch;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::vector<char> bytes(3 * PIPE_BUF, 'z');
    EXPECT_EQ(writeUnlessEnding(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
