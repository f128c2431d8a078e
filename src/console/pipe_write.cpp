// SIGPIPE is blocked around the write only when it would otherwise end the program: the
// program's entry ignores it, so the common case costs a look at that setting and one write.
// The write itself is the one that does not outlast a terminating signal, which then ends the
// program here.
#include "console/pipe_write.h"

#include "console/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

bool sigpipeIgnored() {
    struct sigaction current {};
    return sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

namespace {

ssize_t writeHoldingSigpipe(int fd, const char* bytes, std::size_t count) {
    if (sigpipeIgnored()) return writeUnlessEnding(fd, bytes, count);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t n = writeUnlessEnding(fd, bytes, count);
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

}  // namespace

ssize_t writeWithoutSigpipe(int fd, const char* bytes, std::size_t count) {
    const ssize_t n = writeHoldingSigpipe(fd, bytes, count);
    // Only a terminating signal cuts the write short, and it ends the program.
    if (n < 0 && errno == EINTR) SignalWatch::endIfPending();
    return n;
}
