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
        SignalWatch watch;
        raise(number);
        EXPECT_EQ(watch.takeTermination(), number) << number;
    }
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
