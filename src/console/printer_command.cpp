// A command printer. Its input is a pipe written without waiting; its standard error a pipe
// read without waiting, so that a command that says much never stalls on it. A process
// descriptor (pidfd) tells when it has ended. Any failure of the command loses the listing:
// it is reported once and the command is not started again before the next listing.
#include "console/printer_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/pipe_write.h"
#include "console/printer_buffer.h"
#include "console/printer_channel.h"

namespace {

// What is kept of a command's standard error: its last lines, each cut to a length.
constexpr std::size_t keptLines = 5;
constexpr std::size_t keptLineLength = 200;
// How long a command that stopped reading is given to end, so that its status can be told.
constexpr int endGraceMilliseconds = 100;

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    static_cast<void>(pid);
    return -1;
#endif
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string statusText(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

class CommandChannel : public BufferedPrinterChannel {
public:
    explicit CommandChannel(std::string setting) : setting_(std::move(setting)) {}
    ~CommandChannel() override { close(); }

    std::string label() const override { return setting_; }

    bool deliver(PrinterGoal goal) override {
        if (lost_) {
            // The listing is lost; nothing starts the command again before the next one.
            buffer_.clear();
            return true;
        }
        if (pid_ < 0) {
            if (buffer_.empty()) return true;
            start();
        }
        readErrors();
        while (!buffer_.empty()) {
            const ssize_t n = writeWithoutSigpipe(input_, buffer_.data(), buffer_.size());
            if (n > 0) {
                // Taken in part: the command is behind.
                if (static_cast<std::size_t>(n) < buffer_.size()) keepingUp_ = false;
                buffer_.consume(static_cast<std::size_t>(n));
                continue;
            }
            const int error = n < 0 ? errno : EIO;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                keepingUp_ = false;
                if (reap(false)) lose("stopped reading before the end of the listing");
                return false;
            }
            if (error == EPIPE) lose("stopped reading before the end of the listing");
            lose(std::string("cannot be written: ") + std::strerror(error));
        }
        if (goal == PrinterGoal::keepUp) return true;
        // The listing's last byte is in: end of input, then the command's own end.
        closeFd(input_);
        if (!reap(false)) return false;
        const int status = status_;
        endJob();
        if (status != 0) throw PrinterError(setting_ + ": " + statusText(status), PrinterError::Kind::listingLost, lastError_);
        return true;
    }

    std::size_t keepUpBacklog() const override { return pid_ >= 0 && keepingUp_ ? deviceBatch : 0; }

    void waitSet(std::vector<pollfd>& fds) const override {
        if (pid_ < 0) return;
        if (input_ >= 0 && !buffer_.empty()) fds.push_back({input_, POLLOUT, 0});
        if (errors_ >= 0) fds.push_back({errors_, POLLIN, 0});
        if (input_ < 0 && pidfd_ >= 0) fds.push_back({pidfd_, POLLIN, 0});
    }

    void abandonListing() override {
        buffer_.clear();
        lost_ = false;
        if (pid_ >= 0) giveUpJob(false);
    }

    void close() override {
        abandonListing();
        reapAbandoned();
    }

    std::vector<std::string> takeReports() override { return std::exchange(reports_, {}); }

private:
    void start() {
        reapAbandoned();
        int input[2];
        int errors[2];
        if (::pipe2(input, O_CLOEXEC) < 0) lose(std::string("cannot be started: ") + std::strerror(errno));
        if (::pipe2(errors, O_CLOEXEC) < 0) {
            const int error = errno;
            ::close(input[0]);
            ::close(input[1]);
            lose(std::string("cannot be started: ") + std::strerror(error));
        }
        const std::string command = setting_.substr(1);
        const pid_t pid = ::fork();
        if (pid == 0) runCommand(command, input[0], errors[1]);
        const int forkError = errno;
        ::close(input[0]);
        ::close(errors[1]);
        if (pid < 0) {
            ::close(input[1]);
            ::close(errors[0]);
            lose(std::string("cannot be started: ") + std::strerror(forkError));
        }
        ::setpgid(pid, pid);  // also done by the child; whichever comes first
        pid_ = pid;
        input_ = input[1];
        errors_ = errors[0];
        ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
        ::fcntl(errors_, F_SETFL, ::fcntl(errors_, F_GETFL) | O_NONBLOCK);
        pidfd_ = openPidfd(pid);
        ended_ = false;
        keepingUp_ = true;
        status_ = 0;
        errorLines_.clear();
        partialLine_.clear();
        lastError_.clear();
    }

    // In the child: only async-signal-safe calls until exec.
    [[noreturn]] static void runCommand(const std::string& command, int input, int errors) {
        // Its own process group: a job given up is ended with everything it started.
        ::setpgid(0, 0);
        ::dup2(input, STDIN_FILENO);
        // Its output would land in the middle of our screen or transcript.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        // A command runs with the signal dispositions a shell would give it.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }

    // Takes what the command wrote on its standard error so far, without waiting.
    void readErrors() {
        char chunk[4096];
        while (errors_ >= 0) {
            const ssize_t n = ::read(errors_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closeFd(errors_);
                return;
            }
            for (ssize_t i = 0; i < n; ++i) addErrorByte(chunk[i]);
        }
    }

    void addErrorByte(char c) {
        if (c == '\n') {
            keepErrorLine();
            return;
        }
        if (c == '\r') return;
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes would act on the user's terminal when the lines are shown.
        if (partialLine_.size() < keptLineLength) partialLine_ += byte < 32 || byte == 127 ? '?' : c;
    }

    void keepErrorLine() {
        if (partialLine_.empty()) return;
        errorLines_.push_back(std::exchange(partialLine_, {}));
        if (errorLines_.size() > keptLines) errorLines_.pop_front();
    }

    // True once the command has ended (its status is then in status_); with wait, gives it up
    // to endGraceMilliseconds first.
    bool reap(bool wait) {
        if (ended_) return true;
        if (wait) {
            // Without a process descriptor the moment is simply waited out.
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, pidfd_ >= 0 ? 1 : 0, endGraceMilliseconds);
        }
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == 0) return false;
        ended_ = true;
        status_ = r == pid_ ? status : 0;
        return true;
    }

    // The job is over (ended, or left to end on its own): what it said on standard error goes
    // to the reports, and the next byte starts a new one.
    void endJob() {
        readErrors();
        keepErrorLine();
        for (const std::string& line : errorLines_) reports_.push_back("trelvix: printer: " + line);
        if (!errorLines_.empty()) lastError_ = errorLines_.back();
        errorLines_.clear();
        closeFd(input_);
        closeFd(errors_);
        closeFd(pidfd_);
        pid_ = -1;
    }

    // The command failed: the listing is lost. The command has its input closed and a moment
    // to end, so that its status and its last words can be told.
    [[noreturn]] void lose(const std::string& what) {
        buffer_.clear();
        lost_ = true;
        std::string reason = setting_ + ": " + what;
        if (pid_ >= 0 && giveUpJob(true) && status_ != 0) reason += " (" + statusText(status_) + ")";
        throw PrinterError(reason, PrinterError::Kind::listingLost, lastError_);
    }

    // Ends the job before its listing is complete: its input is closed and, unless it has
    // ended (with wait: within a moment), it is terminated with everything it started, so that
    // no half job goes to the spooler. True when it had ended by itself.
    bool giveUpJob(bool wait) {
        closeFd(input_);
        const bool ended = reap(wait);
        if (!ended) {
            if (::kill(-pid_, SIGTERM) < 0) ::kill(pid_, SIGTERM);
            abandoned_.push_back(pid_);
        }
        endJob();
        return ended;
    }

    // Never blocks: a command given up may take its time to end.
    void reapAbandoned() {
        std::erase_if(abandoned_, [](pid_t pid) {
            pid_t r;
            while ((r = ::waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
            }
            return r != 0;
        });
    }

    std::string setting_;
    pid_t pid_ = -1;
    int input_ = -1;
    int errors_ = -1;
    int pidfd_ = -1;
    bool ended_ = false;
    int status_ = 0;
    bool lost_ = false;  // the listing failed; dropped until it is given up
    bool keepingUp_ = true;  // every write of this job was taken whole
    std::deque<std::string> errorLines_;
    std::string partialLine_;
    std::string lastError_;  // the last line of the last job's standard error
    std::vector<std::string> reports_;
    std::vector<pid_t> abandoned_;
};

}  // namespace

std::unique_ptr<PrinterChannel> makeCommandChannel(std::string setting) {
    return std::make_unique<CommandChannel>(std::move(setting));
}
