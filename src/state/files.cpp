// The three files over POSIX descriptors: positioned reads, sequential writes, lengths.
#include "state/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return InputFile(std::move(handle));
}

std::int64_t InputFile::length() const {
    struct stat info = statOf(handle_.fd());
    if (S_ISREG(info.st_mode)) return info.st_size;
    // A device: its length is where its end can be sought.
    off_t end = ::lseek(handle_.fd(), 0, SEEK_END);
    return end < 0 ? 0 : end;
}

std::size_t InputFile::readAt(std::int64_t position, std::span<unsigned char> buffer) const {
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
    if (isRegular() && ::ftruncate(handle_.fd(), static_cast<off_t>(written_)) != 0) fail("truncate");
}

void OutputFile::sync() {
    if (isRegular() && ::fsync(handle_.fd()) != 0) fail("fsync");
}

FileIdentity OutputFile::identity() const {
    struct stat info = statOf(handle_.fd());
    return {info.st_dev, info.st_ino};
}

bool OutputFile::isRegular() const { return S_ISREG(statOf(handle_.fd()).st_mode); }

void OpenFiles::closeAll() {
    input.reset();
    definition.reset();
    output.reset();
}
