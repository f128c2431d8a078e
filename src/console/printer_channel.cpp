// The file or device printer: opened for appending on the first byte of a listing and kept open
// for the whole run. A regular file takes large blocking writes; a device or a named pipe is
// written without waiting, so that a slow one never holds up the keyboard.
#include "console/printer_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/pipe_write.h"
#include "console/printer_buffer.h"
#include "console/printer_command.h"

char* MemoryPrinter::reserve(std::size_t n) {
    reserved_ = buffer_.size();
    buffer_.resize(reserved_ + n);
    return buffer_.data() + reserved_;
}

void MemoryPrinter::commit(std::size_t n) { buffer_.resize(reserved_ + n); }

bool MemoryPrinter::deliver(PrinterGoal) {
    if (failures_ > 0) {
        --failures_;
        throw PrinterError("printer not ready");
    }
    bytes_ += buffer_;
    buffer_.clear();
    return true;
}

namespace {

// What a regular file is given at once.
constexpr std::size_t fileBlock = 64 * 1024;


class FileChannel : public BufferedPrinterChannel {
public:
    explicit FileChannel(std::string path) : path_(std::move(path)) {}
    ~FileChannel() override { close(); }

    std::string label() const override { return path_; }
    void refuse(RefusedFile file) override { refused_.push_back(std::move(file)); }

    bool deliver(PrinterGoal goal) override {
        if (!buffer_.empty() && !write(goal)) return false;
        // A listing that has been taken whole lets the next one start with batches again.
        if (goal == PrinterGoal::listingEnd) keepingUp_ = true;
        return true;
    }

    std::size_t keepUpBacklog() const override {
        if (fd_ < 0) return 0;
        if (regular_) return fileBlock;
        return keepingUp_ ? deviceBatch : 0;
    }

    void waitSet(std::vector<pollfd>& fds) const override {
        if (fd_ >= 0 && !regular_ && !buffer_.empty()) fds.push_back({fd_, POLLOUT, 0});
    }

    void abandonListing() override {
        buffer_.clear();
        keepingUp_ = true;
    }

    void close() override {
        if (fd_ < 0) return;
        // Only what goes without waiting: the end of the program is no time for a slow printer,
        // nor for one that fails, nor for anything once a terminating signal has come.
        try {
            while (!buffer_.empty() && writeSome()) {
            }
        } catch (...) {
        }
        buffer_.clear();
        ::close(fd_);
        fd_ = -1;
    }

private:
    // What deliver writes of the buffer; false when the printer takes nothing more now.
    bool write(PrinterGoal goal) {
        if (fd_ < 0) open();
        if (regular_) {
            if (goal == PrinterGoal::keepUp && buffer_.size() < fileBlock) return true;
            while (!buffer_.empty()) writeSome();
            return true;
        }
        while (!buffer_.empty()) {
            // A write refused or taken in part: the device is behind.
            if (!writeSome()) {
                keepingUp_ = false;
                return false;
            }
            if (!buffer_.empty()) keepingUp_ = false;
        }
        return true;
    }

    void open() {
        // Opening never waits: a named pipe without a reader fails now (ENXIO), as a printer
        // that is not ready does.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd_ < 0) fail(errno);
        struct stat info {};
        regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
        // Opening wrote nothing; a listing appended to the program's own input would.
        for (const RefusedFile& file : refused_) {
            if (regular_ && info.st_dev == file.device && info.st_ino == file.inode) {
                ::close(fd_);
                fd_ = -1;
                throw PrinterError(path_ + ": the printer file is the " + file.role + " file",
                                   PrinterError::Kind::listingLost);
            }
        }
        if (regular_) {
            const int flags = ::fcntl(fd_, F_GETFL);
            if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
                const int error = errno;
                ::close(fd_);
                fd_ = -1;
                fail(error);
            }
        }
    }

    // One write from the front of the buffer; false when the printer takes nothing now.
    bool writeSome() {
        const ssize_t n = writeWithoutSigpipe(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            buffer_.consume(static_cast<std::size_t>(n));
            return true;
        }
        const int error = n < 0 ? errno : EIO;
        if (error == EAGAIN || error == EWOULDBLOCK) return false;
        // A named pipe whose reader went away is opened again next time, for a new reader.
        if (error == EPIPE) {
            ::close(fd_);
            fd_ = -1;
        }
        fail(error);
    }

    [[noreturn]] void fail(int error) const { throw PrinterError(path_ + ": " + std::strerror(error)); }

    std::string path_;
    std::vector<RefusedFile> refused_;
    int fd_ = -1;
    bool regular_ = false;
    // A device that has taken every write whole (/dev/null, a pipe with room) gets small
    // batches; from its first partial or refused write on, every line as it comes.
    bool keepingUp_ = true;
};

}  // namespace

std::unique_ptr<PrinterChannel> makePrinterChannel(const char* setting) {
    if (setting == nullptr || *setting == '\0') return std::make_unique<FileChannel>("LPT1.PRN");
    const std::string_view value(setting);
    if (value.front() == '|') return makeCommandChannel(std::string(value));
    return std::make_unique<FileChannel>(std::string(value));
}

std::chrono::milliseconds printerPatienceFrom(const char* setting, std::chrono::milliseconds fallback,
                                              std::string& complaint) {
    if (setting == nullptr || *setting == '\0') return fallback;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(setting, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) {
        complaint = "TRELVIX_PRINTER_TIMEOUT: not a number of seconds above 0 and at most 86400 (" +
                    std::string(setting) + "); " + std::to_string(fallback.count() / 1000) + " is used";
        return fallback;
    }
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}
