// The program's three files: the input file (1) and the definition file (2), read by 1-based
// byte position, and the output file (3), written in sequence from its first byte. Each object
// owns its descriptor and closes it when it goes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

// A read or write that the system refused; carries the system's error number.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();
    void close();

private:
    int fd_ = -1;
};

// Device and inode: two names of one file have the same identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class InputFile {
public:
    // Opens an existing file read-only; throws FileError when it cannot.
    static InputFile open(const std::string& path);
    // Opens a FIFO or a socket by its name without waiting for a writer: a stream, read once
    // from its start. Throws FileError.
    static InputFile openStream(const std::string& path);
    // An open descriptor (standard input's data, say): read by position when the system can
    // seek it (a regular file, a device), as a stream otherwise (a pipe, a terminal).
    static InputFile adopt(FileHandle handle);

    // The length now: the system is asked every time (the file may change). A stream's is the
    // number of bytes read from it so far.
    std::int64_t length() const;
    // Reads up to buffer.size() bytes from the 1-based position; returns how many were read
    // (fewer only at the end of the file). A stream is read in order: the position is always
    // the byte after the last one read. Throws FileError when the read fails, with EINTR when
    // a terminating signal came while it waited.
    std::size_t readAt(std::int64_t position, std::span<unsigned char> buffer) const;
    // True for a stream: no reads by position, no length before its end.
    bool sequential() const { return sequential_; }
    // Called about ten times a second while a read of a stream waits for its writer (it may
    // throw to end the wait: the keys' Ctrl+C, say).
    void whileWaiting(std::function<void()> hook) { waiting_ = std::move(hook); }
    // The hook, which the input no longer calls.
    std::function<void()> takeWaitingHook() { return std::exchange(waiting_, {}); }
    // The first byte at or after the 1-based position that is not in a hole of a sparse file:
    // the position itself when the file system keeps no holes or cannot say, and length() + 1
    // when only holes follow.
    std::int64_t nextData(std::int64_t position) const;
    FileIdentity identity() const;
    int fd() const { return handle_.fd(); }

private:
    InputFile(FileHandle handle, bool sequential) : handle_(std::move(handle)), sequential_(sequential) {}
    std::size_t readStream(std::span<unsigned char> buffer) const;
    FileHandle handle_;
    bool sequential_ = false;
    mutable std::int64_t streamRead_ = 0;  // bytes read from a stream
    std::function<void()> waiting_;
};

class OutputFile {
public:
    // Opens for writing, creating a missing file and keeping the content of an existing one;
    // throws FileError when it cannot.
    static OutputFile open(const std::string& path);
    // Creates a file that does not exist yet; an existing one is left alone (FileError EEXIST).
    static OutputFile createNew(const std::string& path);
    // A copy of standard output's descriptor, written from where it stands (what stood before
    // stays); throws FileError when it cannot be looked at.
    static OutputFile adoptStandardOutput(FileHandle handle);

    // Writes every byte at the current position (the first byte at first); throws FileError,
    // with EINTR when a terminating signal came while the write waited.
    void write(std::span<const unsigned char> bytes);
    // Cuts a regular file after the last byte written; a device or pipe is left alone.
    void cutAfterWritten();
    // Makes the written bytes reach the disk; throws FileError.
    void sync();
    FileIdentity identity() const;
    bool isRegular() const;
    // True for a pipe or a socket.
    bool isPipe() const;
    // How many bytes were written.
    std::int64_t written() const { return written_; }
    // True for standard output: a pipe closed by its reader ends the program as a closed
    // transcript does.
    bool standardOutput() const { return standardOutput_; }
    int fd() const { return handle_.fd(); }

private:
    explicit OutputFile(FileHandle handle, std::int64_t start = 0, bool standardOutput = false)
        : handle_(std::move(handle)), start_(start), standardOutput_(standardOutput) {}
    FileHandle handle_;
    std::int64_t start_ = 0;  // where the first byte went: what stood before stays
    std::int64_t written_ = 0;
    bool standardOutput_ = false;
};

// Files 1, 2 and 3, each open or not.
struct OpenFiles {
    std::optional<InputFile> input;
    std::optional<InputFile> definition;
    std::optional<OutputFile> output;

    void closeAll();
};
