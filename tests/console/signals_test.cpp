// The self-pipe watch with signals raised in the test process itself.
#include "console/signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstdlib>

namespace {

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(SignalWatch, ResizeAndTerminationArePendingUntilTaken) {
    SignalWatch watch;
    EXPECT_FALSE(readable(watch.fd()));
    EXPECT_FALSE(watch.takeResize());
    EXPECT_EQ(watch.takeTermination(), 0);

    raise(SIGWINCH);
    raise(SIGWINCH);
    EXPECT_TRUE(readable(watch.fd()));
    EXPECT_TRUE(watch.takeResize());
    EXPECT_FALSE(watch.takeResize());
    EXPECT_FALSE(readable(watch.fd()));

    raise(SIGTERM);
    EXPECT_FALSE(watch.takeResize());  // taking the resize leaves the end pending
    EXPECT_EQ(watch.takeTermination(), SIGTERM);
    EXPECT_EQ(watch.takeTermination(), 0);
    // Once taken, a further signal is an ordinary first request again.
    raise(SIGHUP);
    EXPECT_EQ(watch.takeTermination(), SIGHUP);
}

TEST(SignalWatchDeathTest, ASecondUntakenRequestEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SignalWatch watch;
            raise(SIGTERM);
            raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(SignalWatch, EveryTerminatingSignalIsCaught) {
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        std::signal(number, SIG_DFL);  // not ignored, whatever this test was started with
        SignalWatch watch;
        raise(number);
        EXPECT_EQ(watch.takeTermination(), number) << number;
    }
}

// As under nohup: a signal ignored before the watch stays ignored while it watches.
TEST(SignalWatch, ASignalIgnoredBeforeStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    {
        SignalWatch watch;
        raise(SIGHUP);
        EXPECT_EQ(watch.takeTermination(), 0);
        EXPECT_EQ(SignalWatch::untakenTermination(), 0);
        raise(SIGTERM);
        EXPECT_EQ(SignalWatch::untakenTermination(), SIGTERM);
        EXPECT_EQ(watch.takeTermination(), SIGTERM);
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

}  // namespace
