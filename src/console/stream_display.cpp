// Stream mode: the transcript buffered and written before every wait for a key, keys decoded
// from the input bytes (LF, CR and CR LF as Enter, 0 and a scan code as one extended key), and
// the end of the input answered as Ctrl+Break.
#include "console/stream_display.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "console/program_end.h"
#include "console/signals.h"

namespace {

constexpr std::size_t outputFlushSize = 64 * 1024;
constexpr std::size_t inputChunk = 4096;

}  // namespace

StreamDisplay::StreamDisplay(int inputFd, int outputFd, SignalWatch* signals, std::string outputName)
    : inputFd_(inputFd), outputFd_(outputFd), outputName_(std::move(outputName)), signals_(signals) {}

StreamDisplay::~StreamDisplay() { flushOutput(); }

void StreamDisplay::transcribeChar(unsigned char c) {
    endIfOutputFailed();
    output_ += static_cast<char>(c);
    if (output_.size() >= outputFlushSize) {
        flushOutput();
        endIfOutputFailed();
    }
}

void StreamDisplay::transcribeLineEnd() { transcribeChar('\n'); }

void StreamDisplay::flushOutput() noexcept {
    std::size_t done = 0;
    while (!outputFailed_ && done < output_.size()) {
        const ssize_t n = writeUnlessEnding(outputFd_, output_.data() + done, output_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            outputFailed_ = true;
            outputError_ = n < 0 ? errno : EIO;
        }
    }
    output_.clear();
}

ProgramEnd StreamDisplay::outputFailureEnd(ProgramEnd end) const {
    // Cut short by a terminating signal: the end is the signal's.
    if (const int number = SignalWatch::pending(); number != 0) {
        end.status = 128 + number;
        return end;
    }
    if (outputError_ == EPIPE) {
        end.status = closedPipeStatus;
        return end;
    }
    // Any other failure loses the transcript, which is the program's output: say so.
    end.status = 1;
    if (!end.diagnostic.empty()) end.diagnostic += '\n';
    end.diagnostic += "trelvix: Unable to write " + outputName_ + ": " + std::strerror(outputError_);
    return end;
}

void StreamDisplay::endIfOutputFailed() {
    if (!outputFailed_) return;
    outputFailureTold_ = true;
    ProgramEnd end = outputFailureEnd({});
    endProgram(end.status, std::move(end.diagnostic));
}

ProgramEnd StreamDisplay::settle(ProgramEnd end) const {
    if (!outputFailed_ || outputFailureTold_) return end;
    return outputFailureEnd(std::move(end));
}

void StreamDisplay::readAvailable() {
    if (inputEnded_ || inputStart_ < input_.size()) return;
    input_.clear();
    inputStart_ = 0;
    pollfd p{inputFd_, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return;
    char chunk[inputChunk];
    ssize_t n;
    while ((n = ::read(inputFd_, chunk, sizeof chunk)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
        input_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
        inputEnded_ = true;
    }
}

void StreamDisplay::endIfSignalled() {
    if (signals_ == nullptr) return;
    signals_->takeResize();  // nothing is drawn, so a new window size changes nothing
    if (const int number = SignalWatch::pending(); number != 0) {
        flushOutput();
        endProgram(128 + number);
    }
}

int StreamDisplay::nextByte() {
    if (inputStart_ == input_.size()) {
        input_.clear();
        inputStart_ = 0;
        if (inputEnded_) return -1;
        // Waits for the input and the signal pipe together, so that a signal ends the wait.
        while (signals_ != nullptr) {
            endIfSignalled();
            std::array<pollfd, 2> fds{{{inputFd_, POLLIN, 0}, {signals_->fd(), POLLIN, 0}}};
            const int ready = ::poll(fds.data(), fds.size(), -1);
            if (ready > 0 && fds[0].revents != 0) break;
            if (ready < 0 && errno != EINTR) break;  // the read below tells what is wrong
        }
        char chunk[inputChunk];
        ssize_t n;
        while ((n = ::read(inputFd_, chunk, sizeof chunk)) < 0 && errno == EINTR) {
        }
        // A read error ends the keys as the end of the input does.
        if (n <= 0) {
            inputEnded_ = true;
            return -1;
        }
        input_.assign(chunk, static_cast<std::size_t>(n));
    }
    return static_cast<unsigned char>(input_[inputStart_++]);
}

void StreamDisplay::dropPairedLineFeed() {
    if (!afterCarriageReturn_ || inputStart_ == input_.size()) return;
    afterCarriageReturn_ = false;
    if (input_[inputStart_] == '\n') ++inputStart_;
}

Key StreamDisplay::waitKey(const Screen&) {
    flushOutput();
    endIfOutputFailed();
    if (SignalWatch::pending() != 0) endIfSignalled();
    int b = nextByte();
    // The line feed of a CR LF pair may come only now: it was not waited for after the CR.
    if (afterCarriageReturn_) {
        afterCarriageReturn_ = false;
        if (b == '\n') b = nextByte();
    }
    if (b < 0) return Key::ctrlBreak();
    if (b == '\r') {
        afterCarriageReturn_ = true;
        return Key::character(code::enter);
    }
    if (b == '\n') return Key::character(code::enter);
    if (b == 0) {
        const int scanCode = nextByte();
        if (scanCode < 0) return Key::ctrlBreak();
        return Key::extended(static_cast<unsigned char>(scanCode));
    }
    return Key::character(static_cast<unsigned char>(b));
}

// Keys are taken only by a wait, so that a check for type-ahead never eats a scripted key.
std::optional<Key> StreamDisplay::pollKey(const Screen&) {
    endIfOutputFailed();
    // Called once per printed line: only a syscall when a signal has come.
    if (SignalWatch::pending() != 0) endIfSignalled();
    return std::nullopt;
}

bool StreamDisplay::takeEscape(const Screen&, int milliseconds) {
    flushOutput();
    endIfOutputFailed();
    endIfSignalled();
    // The pause keeps a failing step from being repeated in a tight loop.
    if (milliseconds > 0) {
        timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
        while (::nanosleep(&pause, &pause) < 0 && errno == EINTR && SignalWatch::pending() == 0) {
        }
    }
    endIfSignalled();
    readAvailable();
    dropPairedLineFeed();
    readAvailable();
    if (inputStart_ < input_.size() && input_[inputStart_] == '\x1b') {
        ++inputStart_;
        return true;
    }
    return false;
}

// No key is seen without a wait for one: only the descriptors and the signals end this wait.
bool StreamDisplay::waitKeyOrReady(const Screen&, std::span<pollfd> fds, int milliseconds) {
    flushOutput();
    endIfOutputFailed();
    endIfSignalled();
    std::vector<pollfd> all(fds.begin(), fds.end());
    if (signals_ != nullptr) all.push_back({signals_->fd(), POLLIN, 0});
    const int ready = ::poll(all.data(), all.size(), milliseconds);
    for (std::size_t i = 0; i < fds.size(); ++i) fds[i].revents = ready > 0 ? all[i].revents : 0;
    endIfSignalled();
    return false;
}

void StreamDisplay::finish(const Screen&) { flushOutput(); }
