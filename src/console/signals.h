// A watch on the signals that matter to the terminal: SIGTERM, SIGHUP, SIGINT and SIGQUIT end
// the program, SIGWINCH asks for a redraw. The handlers only note the signal and write to a
// pipe, whose read end joins the poll() of the key reading; the signals are then taken in
// ordinary code. A terminating signal also cuts short a blocked read, write or wait (its handler
// does not restart them), and once one has come every loop that could block checks pending().
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <cstddef>

class SignalWatch {
public:
    // Installs the handlers; at most one watch exists at a time. Throws std::system_error
    // when the pipe cannot be made.
    SignalWatch();
    ~SignalWatch();  // puts the previous handlers back
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The descriptor to poll for readability: readable once a signal has come.
    int fd() const { return readFd_; }

    // True once for every burst of window size changes.
    bool takeResize();
    // The number of the first terminating signal that came while the watch exists, or 0. It
    // stays: the program is ending from then on.
    static int pending();
    // Throws ProgramEnd{128 + signal} when a terminating signal has come.
    static void endIfPending();

private:
    void drain();

    static constexpr int watchedCount = 5;

    std::array<struct sigaction, watchedCount> previous_{};
    int readFd_ = -1;
    int writeFd_ = -1;
    bool resizePending_ = false;
};

// One write(2) for the loops that must not outlast a terminating signal. A write cut short by
// any other signal is made again; once a terminating signal has come, only what the descriptor
// takes without waiting is written, and -1 with errno EINTR tells that it would have to wait.
ssize_t writeUnlessEnding(int fd, const void* bytes, std::size_t count);
