// Stream mode: nothing is drawn. The transcript of written text goes to the output descriptor
// and keys are the bytes of the input descriptor, read only when the program waits for one.
// A closed output ends the program quietly with status 141, as a closed pipe does elsewhere;
// any other failure to write it ends the program with status 1 and a line for standard error.
// With a signal watch, SIGTERM, SIGHUP, SIGINT or SIGQUIT end the program with 128 + the signal
// at the next wait or check for a key, even while it waits for input.
#pragma once

#include <string>

#include "console/display.h"

class SignalWatch;

class StreamDisplay : public Display {
public:
    // outputName is what a failure to write the transcript calls its descriptor.
    StreamDisplay(int inputFd, int outputFd, SignalWatch* signals = nullptr,
                  std::string outputName = "standard output");
    ~StreamDisplay() override;

    void transcribeChar(unsigned char c) override;
    void transcribeLineEnd() override;
    Key waitKey(const Screen& screen) override;
    std::optional<Key> pollKey(const Screen& screen) override;
    bool takeEscape(const Screen& screen, int milliseconds) override;
    bool waitKeyOrReady(const Screen& screen, std::span<pollfd> fds, int milliseconds) override;
    bool scripted() const override { return true; }
    void beep() override {}
    void finish(const Screen& screen) override;
    // A failed write of the transcript that no end reported yet: status 1 and its line, or 141.
    ProgramEnd settle(ProgramEnd end) const override;

private:
    // Writes the buffered transcript; remembers a failure instead of throwing it.
    void flushOutput() noexcept;
    // Throws the end that a failed write of the transcript asked for.
    void endIfOutputFailed();
    // `end` changed as the failed write of the transcript asks.
    ProgramEnd outputFailureEnd(ProgramEnd end) const;
    // Throws ProgramEnd{128 + signal} when a terminating signal waits to be taken.
    void endIfSignalled();
    // The next input byte, waiting for it (or for a signal) when none is buffered; -1 at the
    // end of the input.
    int nextByte();
    // When no byte is buffered, takes what the input holds now, without waiting.
    void readAvailable();
    // Drops the line feed of a CR LF pair once it is there to be seen.
    void dropPairedLineFeed();

    int inputFd_;
    int outputFd_;
    std::string outputName_;
    SignalWatch* signals_;
    std::string output_;
    std::string input_;  // bytes read but not yet taken as keys
    std::size_t inputStart_ = 0;
    bool inputEnded_ = false;
    bool afterCarriageReturn_ = false;
    bool outputFailed_ = false;
    bool outputFailureTold_ = false;  // an end for it was thrown
    int outputError_ = 0;
};
