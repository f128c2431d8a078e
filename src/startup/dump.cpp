// The dump: the viewer's listing run with a display that shows nothing and has no keys, and a
// printer channel that is standard output, with line feeds for line ends and form feeds only
// when asked.
#include "startup/dump.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "console/printer_buffer.h"
#include "console/program_end.h"
#include "startup/streams.h"
#include "state/run_state.h"
#include "viewer/printing.h"
#include "viewer/step_runner.h"
#include "viewer/viewer_state.h"

namespace {

// Nothing is shown and no key ever comes: the listing runs to its end.
class NoScreen : public Display {
public:
    void transcribeChar(unsigned char) override {}
    void transcribeLineEnd() override {}
    Key waitKey(const Screen&) override { return Key::ctrlBreak(); }
    std::optional<Key> pollKey(const Screen&) override { return std::nullopt; }
    bool keysMayCome() const override { return false; }
    bool takeEscape(const Screen&, int milliseconds) override {
        timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
        while (::nanosleep(&pause, &pause) < 0 && errno == EINTR) {
        }
        return false;
    }
    bool waitKeyOrReady(const Screen&, std::span<pollfd> fds, int milliseconds) override {
        if (::poll(fds.data(), fds.size(), milliseconds) <= 0)
            for (pollfd& fd : fds) fd.revents = 0;
        return false;
    }
    bool scripted() const override { return true; }
    void beep() override {}
    void finish(const Screen&) override {}
};

// Standard output as the printer: written in large blocks, waiting as long as it takes. The
// listing's CR LF line ends become LF and its form feeds are left out unless asked for. A
// failed write loses the listing; the error stays for the exit status.
class StandardOutputPrinter : public BufferedPrinterChannel {
public:
    StandardOutputPrinter(int fd, bool crlf, bool formFeeds) : fd_(fd), crlf_(crlf), formFeeds_(formFeeds) {}

    std::string label() const override { return "standard output"; }

    void send(std::string_view bytes) override {
        // A form feed is an item of its own; names never hold a CR (the command line ends there).
        if (bytes == "\f" && !formFeeds_) return;
        if (crlf_ || bytes.find('\r') == std::string_view::npos) {
            buffer_.append(bytes);
            return;
        }
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t cr = bytes.find("\r\n", at);
            if (cr == std::string_view::npos) cr = bytes.size();
            buffer_.append(bytes.substr(at, cr - at));
            at = cr == bytes.size() ? cr : cr + 1;  // the LF follows
        }
    }

    char* reserve(std::size_t n) override { return reserved_ = buffer_.reserve(n); }

    void commit(std::size_t n) override {
        // A dump line and its line end.
        if (!crlf_ && n >= 2 && reserved_[n - 2] == '\r' && reserved_[n - 1] == '\n') {
            reserved_[n - 2] = '\n';
            --n;
        }
        buffer_.commit(n);
    }

    bool deliver(PrinterGoal goal) override {
        if (goal == PrinterGoal::keepUp && buffer_.size() < block) return true;
        while (!buffer_.empty()) {
            const ssize_t n = ::write(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                buffer_.clear();
                throw PrinterError(label() + ": " + std::strerror(error_), PrinterError::Kind::listingLost);
            }
            buffer_.consume(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::size_t keepUpBacklog() const override { return block; }
    void abandonListing() override { buffer_.clear(); }
    int error() const { return error_; }

private:
    static constexpr std::size_t block = 128 * 1024;
    int fd_;
    bool crlf_;
    bool formFeeds_;
    char* reserved_ = nullptr;
    int error_ = 0;
};

int failed(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

}  // namespace

int runDump(const DumpRequest& request) {
    RunState state;
    state.inName = request.name;
    if (request.name.find_first_of("*?") != std::string::npos) state.literalInName = request.name;
    try {
        // Standard input is the data, whatever it is (a terminal too: no key is read).
        const bool standardInput = namesStandardInput(request.name);
        const int in = standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
        if (standardInput && in < 0) throw FileError(std::string("open: ") + std::strerror(errno), errno);
        InputFile input = standardInput ? InputFile::adopt(FileHandle(in)) : openInputNamed(state, request.name);
        if (input.sequential() || input.length() == 0) input = viewableCopy(input);
        state.fileLength = input.length();
        state.files.input = std::move(input);
    } catch (const std::exception& e) {
        return failed("trelvix: " + request.name + ": " + e.what());
    }
    const std::int64_t first = request.skip + 1;
    if (request.skip >= state.fileLength || request.length == 0) return 0;
    const std::int64_t left = state.fileLength - request.skip;
    const std::int64_t last = request.skip + (request.length ? std::min(*request.length, left) : left);

    NoScreen screen;
    StandardOutputPrinter out(STDOUT_FILENO, request.crlf, request.formFeeds);
    Console console(screen, out);
    console.setPrinterWidth(request.width);
    ViewerState view;
    view.printerLength = request.sheetLength;
    view.pageSize = request.blockLines;
    std::ostream nowhere(nullptr);  // the reasons come from here, once
    StepRunner steps(console, nowhere, request.name);
    try {
        printRange(state, view, console, steps, first, last);
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    if (out.error() == EPIPE) return closedPipeStatus;
    if (out.error() != 0) {
        return failed(std::string("trelvix: Unable to write standard output: ") + std::strerror(out.error()));
    }
    if (!console.reportsAfterRestore().empty()) {
        for (const std::string& line : console.reportsAfterRestore()) std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
    return 0;
}
