// The self-pipe and the note of the terminating signal: the handlers write the signal's number
// to the pipe, and drain() turns its bytes into the pending resize.
#include "console/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "console/program_end.h"

namespace {

constexpr std::array watchedSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};

// The one place with file-scope state in the program: a signal handler can reach nothing but
// globals, so the write end of the pipe (-1 while no watch exists) and the number of the first
// terminating signal (0 before any) have to live here.
// Lock-free atomics, so that the handler may set them and the threads that read and write
// beside the main one (translator/read_ahead.h, write_behind.h) may look at them.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> signalPipeWriteFd = -1;
std::atomic<int> terminationSignal = 0;

// A repeated request to end only wakes the program again: it is already on its way out, and
// ending the process here would leave the terminal as the program had set it.
extern "C" void onSignal(int number) {
    const int savedErrno = errno;
    if (number != SIGWINCH && terminationSignal == 0) terminationSignal = number;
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
    terminationSignal = 0;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < watchedSignals.size(); ++i) {
        // A new window size lets reads and writes elsewhere carry on (poll() still wakes); a
        // request to end makes a blocked call return EINTR, so that its loop sees pending().
        action.sa_flags = watchedSignals[i] == SIGWINCH ? SA_RESTART : 0;
        sigaction(watchedSignals[i], &action, &previous_[i]);
        // A signal ignored when the program started (nohup, a background job of a script)
        // stays ignored, as whoever started the program asked.
        if (watchedSignals[i] != SIGWINCH && previous_[i].sa_handler == SIG_IGN) {
            sigaction(watchedSignals[i], &previous_[i], nullptr);
        }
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
            if (bytes[i] == SIGWINCH) resizePending_ = true;
        }
    }
}

bool SignalWatch::takeResize() {
    drain();
    const bool pending = resizePending_;
    resizePending_ = false;
    return pending;
}

int SignalWatch::pending() { return signalPipeWriteFd == -1 ? 0 : terminationSignal.load(); }

void SignalWatch::endIfPending() {
    if (const int number = pending(); number != 0) endProgram(128 + number);
}

ssize_t writeUnlessEnding(int fd, const void* bytes, std::size_t count) {
    for (;;) {
        if (SignalWatch::pending() != 0) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                errno = EINTR;
                return -1;
            }
            // A pipe with room takes PIPE_BUF bytes at once; a larger write could wait for the
            // rest. An error shown by poll() is left for the write to report.
            count = std::min<std::size_t>(count, PIPE_BUF);
        }
        const ssize_t n = write(fd, bytes, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}
