// Printer channels: a 64 KiB buffer in front of a file opened for appending, or of a shell
// command reading the bytes on its standard input. Undelivered bytes stay buffered through a
// failure, so a repeated operation loses and doubles nothing.
#include "console/printer_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

void MemoryPrinter::send(std::string_view bytes) {
    if (failures_ > 0) {
        --failures_;
        throw PrinterError("printer not ready");
    }
    bytes_.append(bytes);
}

char* MemoryPrinter::reserve(std::size_t n) {
    if (failures_ > 0) return nullptr;
    room_.assign(n, '\0');
    return room_.data();
}

void MemoryPrinter::commit(std::size_t n) {
    bytes_.append(room_, 0, n);
    ++commits_;
}

namespace {

constexpr std::size_t bufferCapacity = 64 * 1024;

[[noreturn]] void fail(const std::string& name, int error) {
    throw PrinterError(name + ": " + std::strerror(error));
}

class BufferedChannel : public PrinterChannel {
public:
    void send(std::string_view bytes) override {
        if (used_ + bytes.size() > bufferCapacity) deliver();
        // The buffer is made on the first byte, and grows only for an item larger than it.
        if (used_ + bytes.size() > buffer_.size()) buffer_.resize(std::max(bufferCapacity, used_ + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
        used_ += bytes.size();
    }
    char* reserve(std::size_t n) override {
        if (used_ + n > bufferCapacity) return nullptr;
        if (buffer_.size() < bufferCapacity) buffer_.resize(bufferCapacity);
        return buffer_.data() + used_;
    }
    void commit(std::size_t n) override {
        assert(used_ + n <= buffer_.size());
        used_ += n;
    }
    void flush() override { deliver(); }

protected:
    // Writes some of the bytes and returns how many, or throws PrinterError.
    virtual std::size_t writeSome(const char* bytes, std::size_t count) = 0;

    // For the destructors of the channels, which still know how to write.
    void deliverQuietly() noexcept {
        try {
            deliver();
        } catch (...) {
            // The end of the program cannot report a printer that fails now.
        }
    }

private:
    void deliver() {
        std::size_t done = 0;
        try {
            while (done < used_) done += writeSome(buffer_.data() + done, used_ - done);
        } catch (...) {
            std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(done),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(used_), buffer_.begin());
            used_ -= done;
            throw;
        }
        used_ = 0;
    }

    std::vector<char> buffer_;  // bytes 0..used_ wait for delivery
    std::size_t used_ = 0;
};

class FileChannel : public BufferedChannel {
public:
    explicit FileChannel(std::string path) : path_(std::move(path)) {}
    ~FileChannel() override {
        deliverQuietly();
        if (fd_ >= 0) ::close(fd_);
    }

protected:
    std::size_t writeSome(const char* bytes, std::size_t count) override {
        if (fd_ < 0) {
            // Opening never waits: a named pipe without a reader fails now (ENXIO), as a
            // printer that is not ready does. Writes then wait as usual.
            fd_ = ::open(path_.c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
            if (fd_ < 0) fail(path_, errno);
            const int flags = ::fcntl(fd_, F_GETFL);
            if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
                const int error = errno;
                ::close(fd_);
                fd_ = -1;
                fail(path_, error);
            }
        }
        for (;;) {
            const ssize_t n = ::write(fd_, bytes, count);
            if (n > 0) return static_cast<std::size_t>(n);
            if (n < 0 && errno == EINTR) continue;
            fail(path_, n < 0 ? errno : EIO);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

// Blocks SIGPIPE while a pipe is written, so that a command that has gone away gives EPIPE
// instead of ending the program, and takes back a SIGPIPE that the write left pending.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        sigprocmask(SIG_BLOCK, &pipeOnly, &previous_);
    }
    ~SigpipeGuard() {
        if (broken && !wasPending_) {
            sigset_t pipeOnly;
            sigemptyset(&pipeOnly);
            sigaddset(&pipeOnly, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    bool broken = false;  // set when the write gave EPIPE

private:
    sigset_t previous_;
    bool wasPending_ = false;
};

// Runs "/bin/sh -c command" on the first delivered byte with a pipe on its standard input. When
// the command goes away the write fails; the channel then closes its end and the next delivery
// starts the command again.
class CommandChannel : public BufferedChannel {
public:
    CommandChannel(std::string setting, std::string command)
        : setting_(std::move(setting)), command_(std::move(command)) {}
    ~CommandChannel() override {
        deliverQuietly();
        finishCommand();
        reapAbandoned();
    }

    void close() override {
        flush();
        const int status = finishCommand();
        if (status == 0) return;
        if (WIFSIGNALED(status)) throw PrinterError(setting_ + ": ended by signal " + std::to_string(WTERMSIG(status)));
        throw PrinterError(setting_ + ": exited with status " + std::to_string(WEXITSTATUS(status)));
    }

private:
    // End of input for the command, which then finishes its work before we end; its wait
    // status, 0 when none was running.
    int finishCommand() {
        int status = 0;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ > 0) {
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
        return status;
    }

protected:
    std::size_t writeSome(const char* bytes, std::size_t count) override {
        if (fd_ < 0) start();
        for (;;) {
            ssize_t n = 0;
            int error = 0;
            {
                SigpipeGuard guard;
                n = ::write(fd_, bytes, count);
                error = errno;
                guard.broken = n < 0 && error == EPIPE;
            }
            if (n > 0) return static_cast<std::size_t>(n);
            if (n < 0 && error == EINTR) continue;
            stop();
            fail(setting_, n < 0 ? error : EIO);
        }
    }

private:
    void start() {
        reapAbandoned();
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) < 0) fail(setting_, errno);
        const pid_t pid = ::fork();
        if (pid < 0) {
            const int error = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            fail(setting_, error);
        }
        if (pid == 0) runCommand(ends[0]);
        ::close(ends[0]);
        fd_ = ends[1];
        pid_ = pid;
    }

    // In the child: only async-signal-safe calls until exec.
    [[noreturn]] void runCommand(int input) {
        ::dup2(input, STDIN_FILENO);
        // The command's own output would land in the middle of our screen or transcript.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        if (null > STDOUT_FILENO) ::close(null);
        // A command runs with the signal dispositions a shell would give it.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }

    // Closes our end; the command is reaped now if it has ended, or later.
    void stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ > 0) abandoned_.push_back(pid_);
        pid_ = -1;
        reapAbandoned();
    }

    // Never blocks: a command that closed its input may still be running.
    void reapAbandoned() {
        std::erase_if(abandoned_, [](pid_t pid) {
            pid_t r;
            while ((r = ::waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
            }
            return r != 0;
        });
    }

    std::string setting_;
    std::string command_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::vector<pid_t> abandoned_;
};

}  // namespace

std::unique_ptr<PrinterChannel> makePrinterChannel(const char* setting) {
    if (setting == nullptr || *setting == '\0') return std::make_unique<FileChannel>("LPT1.PRN");
    const std::string_view value(setting);
    if (value.front() == '|') return std::make_unique<CommandChannel>(std::string(value), std::string(value.substr(1)));
    return std::make_unique<FileChannel>(std::string(value));
}
