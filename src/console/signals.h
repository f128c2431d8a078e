// A watch on the signals that matter to the terminal: SIGTERM, SIGHUP, SIGINT and SIGQUIT end
// the program, SIGWINCH asks for a redraw. The handlers only write to a pipe, whose read end
// joins the poll() of the key reading; the signals are then taken in ordinary code.
#pragma once

#include <signal.h>

#include <array>

class SignalWatch {
public:
    // Installs the handlers; at most one watch exists at a time. Throws std::system_error
    // when the pipe cannot be made.
    SignalWatch();
    ~SignalWatch();  // puts the previous handlers back
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The descriptor to poll for readability: readable while a signal waits to be taken.
    int fd() const { return readFd_; }

    // True once for every burst of window size changes.
    bool takeResize();
    // The number of a terminating signal that arrived, or 0; it stays pending until taken.
    int takeTermination();

private:
    void drain();

    static constexpr int watchedCount = 5;

    std::array<struct sigaction, watchedCount> previous_{};
    int readFd_ = -1;
    int writeFd_ = -1;
    bool resizePending_ = false;
    int terminationPending_ = 0;
};
