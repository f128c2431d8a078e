// The self-pipe: the handlers write the signal's number, and drain() turns the bytes into the
// pending resize and the pending end.
#include "console/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace {

constexpr std::array watchedSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};

// The one place with file-scope state in the program: a signal handler can reach nothing but
// globals, so the write end of the pipe (-1 while no watch exists) and whether a terminating
// signal is waiting to be taken have to live here.
volatile sig_atomic_t signalPipeWriteFd = -1;
volatile sig_atomic_t terminationUntaken = 0;

extern "C" void onSignal(int number) {
    if (number != SIGWINCH && terminationUntaken != 0) {
        // The first request to end was never taken (the program is busy away from the
        // keyboard): the second one ends the process at once, as if nothing were watching.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(number, &fallback, nullptr);
        raise(number);
        return;
    }
    if (number != SIGWINCH) terminationUntaken = 1;
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Nonblocking: when the pipe is full, enough is already waiting to be taken.
    [[maybe_unused]] const auto written = write(signalPipeWriteFd, &byte, 1);
    errno = savedErrno;
}

void makeNonblockingCloexec(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

SignalWatch::SignalWatch() {
    static_assert(watchedSignals.size() == watchedCount);
    assert(signalPipeWriteFd == -1);
    int fds[2];
    if (pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    readFd_ = fds[0];
    writeFd_ = fds[1];
    makeNonblockingCloexec(readFd_);
    makeNonblockingCloexec(writeFd_);
    signalPipeWriteFd = writeFd_;
    terminationUntaken = 0;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes elsewhere carry on; poll() still wakes
    for (std::size_t i = 0; i < watchedSignals.size(); ++i) {
        sigaction(watchedSignals[i], &action, &previous_[i]);
    }
}

SignalWatch::~SignalWatch() {
    for (std::size_t i = 0; i < watchedSignals.size(); ++i) {
        sigaction(watchedSignals[i], &previous_[i], nullptr);
    }
    signalPipeWriteFd = -1;
    close(readFd_);
    close(writeFd_);
}

void SignalWatch::drain() {
    std::array<unsigned char, 64> bytes;
    for (;;) {
        const auto got = read(readFd_, bytes.data(), bytes.size());
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == SIGWINCH) {
                resizePending_ = true;
            } else if (terminationPending_ == 0) {
                terminationPending_ = bytes[i];
            }
        }
    }
}

bool SignalWatch::takeResize() {
    drain();
    const bool pending = resizePending_;
    resizePending_ = false;
    return pending;
}

int SignalWatch::takeTermination() {
    drain();
    const int pending = terminationPending_;
    if (pending != 0) {
        terminationPending_ = 0;
        terminationUntaken = 0;
    }
    return pending;
}
