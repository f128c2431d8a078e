// The three files over POSIX descriptors: positioned reads, sequential writes, lengths.
#include "state/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console/signals.h"

namespace {

[[noreturn]] void fail(const char* what) {
    int error = errno;
    throw FileError(std::string(what) + ": " + std::strerror(error), error);
}

struct stat statOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("fstat");
    return info;
}

// Opens without blocking, so that a FIFO with nobody at its other end fails (or opens) at once
// instead of hanging the program; later reads and writes block as usual.
FileHandle openWithoutWaiting(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("open");
    FileHandle handle(fd);
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) fail("fcntl");
    return handle;
}

// The pipe's room, when the descriptor is a pipe: a larger one lets the other side write (or
// read) a block at a time, with fewer turns of the two processes. Nothing when it cannot grow.
void widenPipe(int fd) {
#ifdef F_SETPIPE_SZ
    constexpr int wanted = 1 << 20;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < wanted) {
        ::fcntl(fd, F_SETPIPE_SZ, wanted);
    }
#else
    static_cast<void>(fd);
#endif
}

// How long a read of a stream waits at a time before it looks at the signals and the hook.
constexpr int streamWaitMilliseconds = 100;

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

int FileHandle::release() { return std::exchange(fd_, -1); }

void FileHandle::close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

InputFile InputFile::open(const std::string& path) {
    FileHandle handle = openWithoutWaiting(path, O_RDONLY);
    struct stat info = statOf(handle.fd());
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        fail("open");
    }
    // Reads go by position: a pipe, socket or terminal cannot be read that way.
    if (!S_ISREG(info.st_mode) && ::lseek(handle.fd(), 0, SEEK_CUR) < 0) {
        errno = ESPIPE;
        fail("open");
    }
    return InputFile(std::move(handle), false);
}

InputFile InputFile::openStream(const std::string& path) {
    FileHandle handle = openWithoutWaiting(path, O_RDONLY);
    const struct stat info = statOf(handle.fd());
    if (!S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        fail("open");
    }
    widenPipe(handle.fd());
    return InputFile(std::move(handle), true);
}

InputFile InputFile::adopt(FileHandle handle) {
    const struct stat info = statOf(handle.fd());
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        fail("open");
    }
    const bool positioned = S_ISREG(info.st_mode) || ::lseek(handle.fd(), 0, SEEK_CUR) >= 0;
    if (!positioned) widenPipe(handle.fd());
    return InputFile(std::move(handle), !positioned);
}

std::int64_t InputFile::length() const {
    if (sequential_) return streamRead_;
    struct stat info = statOf(handle_.fd());
    if (S_ISREG(info.st_mode)) return info.st_size;
    // A device: its length is where its end can be sought.
    off_t end = ::lseek(handle_.fd(), 0, SEEK_END);
    return end < 0 ? 0 : end;
}

std::size_t InputFile::readAt(std::int64_t position, std::span<unsigned char> buffer) const {
    if (sequential_) {
        if (position != streamRead_ + 1) {
            errno = ESPIPE;
            fail("read");
        }
        return readStream(buffer);
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::pread(handle_.fd(), buffer.data() + done, buffer.size() - done,
                            static_cast<off_t>(position - 1 + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("read");
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Waits for the writer without blocking in read(), so that a terminating signal (or the hook)
// ends the wait within a tenth of a second whenever it comes; a FIFO opened before its writer
// shows nothing until the writer has come.
std::size_t InputFile::readStream(std::span<unsigned char> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        if (SignalWatch::pending() != 0) {
            errno = EINTR;
            fail("read");
        }
        pollfd p{handle_.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, streamWaitMilliseconds);
        if (ready < 0 && errno != EINTR) fail("read");
        if (ready <= 0) {
            if (waiting_) waiting_();
            continue;
        }
        const ssize_t n = ::read(handle_.fd(), buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            fail("read");
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        streamRead_ += n;
    }
    return done;
}

std::int64_t InputFile::nextData(std::int64_t position) const {
    if (sequential_) return position;
#ifdef SEEK_DATA
    const off_t at = ::lseek(handle_.fd(), static_cast<off_t>(position - 1), SEEK_DATA);
    if (at >= 0) return static_cast<std::int64_t>(at) + 1;
    // ENXIO: no data from there to the end. Anything else: the file system cannot say.
    if (errno == ENXIO) {
        try {
            return std::max(length(), position - 1) + 1;
        } catch (const FileError&) {
        }
    }
#endif
    return position;
}

FileIdentity InputFile::identity() const {
    struct stat info = statOf(handle_.fd());
    return {info.st_dev, info.st_ino};
}

OutputFile OutputFile::open(const std::string& path) {
    FileHandle handle = openWithoutWaiting(path, O_WRONLY | O_CREAT);
    if (S_ISDIR(statOf(handle.fd()).st_mode)) {
        errno = EISDIR;
        fail("open");
    }
    return OutputFile(std::move(handle));
}

OutputFile OutputFile::createNew(const std::string& path) {
    return OutputFile(openWithoutWaiting(path, O_WRONLY | O_CREAT | O_EXCL));
}

OutputFile OutputFile::adoptStandardOutput(FileHandle handle) {
    const struct stat info = statOf(handle.fd());
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        fail("open");
    }
    std::int64_t start = 0;
    if (S_ISREG(info.st_mode)) {
        // Appended to (>>), the first byte goes after the end, wherever the offset stands.
        const int flags = ::fcntl(handle.fd(), F_GETFL);
        const off_t at = flags >= 0 && (flags & O_APPEND) != 0 ? info.st_size : ::lseek(handle.fd(), 0, SEEK_CUR);
        if (at > 0) start = at;
    } else {
        widenPipe(handle.fd());
    }
    return OutputFile(std::move(handle), start, true);
}

void OutputFile::write(std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A terminating signal ends a write that waits (a pipe nobody reads) with EINTR.
        const ssize_t n = writeUnlessEnding(handle_.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0) fail("write");
        done += static_cast<std::size_t>(n);
        // Counted at once, so that a failure later on cuts the file after these bytes.
        written_ += n;
    }
}

void OutputFile::cutAfterWritten() {
    if (isRegular() && ::ftruncate(handle_.fd(), static_cast<off_t>(start_ + written_)) != 0) fail("truncate");
}

void OutputFile::sync() {
    if (isRegular() && ::fsync(handle_.fd()) != 0) fail("fsync");
}

FileIdentity OutputFile::identity() const {
    struct stat info = statOf(handle_.fd());
    return {info.st_dev, info.st_ino};
}

bool OutputFile::isRegular() const { return S_ISREG(statOf(handle_.fd()).st_mode); }

bool OutputFile::isPipe() const {
    const struct stat info = statOf(handle_.fd());
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

void OpenFiles::closeAll() {
    input.reset();
    definition.reset();
    output.reset();
}
