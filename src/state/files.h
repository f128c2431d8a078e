// The program's three files: the input file (1) and the definition file (2), read by 1-based
// byte position, and the output file (3), written in sequence from its first byte. Each object
// owns its descriptor and closes it when it goes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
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

    std::int64_t length() const;  // asks the system every time: the file may change
    // Reads up to buffer.size() bytes from the 1-based position; returns how many were read
    // (fewer only at the end of the file). Throws FileError when the read fails.
    std::size_t readAt(std::int64_t position, std::span<unsigned char> buffer) const;
    FileIdentity identity() const;
    int fd() const { return handle_.fd(); }

private:
    explicit InputFile(FileHandle handle) : handle_(std::move(handle)) {}
    FileHandle handle_;
};

class OutputFile {
public:
    // Opens for writing, creating a missing file and keeping the content of an existing one;
    // throws FileError when it cannot.
    static OutputFile open(const std::string& path);
    // Creates a file that does not exist yet; an existing one is left alone (FileError EEXIST).
    static OutputFile createNew(const std::string& path);

    // Writes every byte at the current position (the first byte at first); throws FileError,
    // with EINTR when a terminating signal came while the write waited.
    void write(std::span<const unsigned char> bytes);
    // Cuts a regular file after the last byte written; a device or pipe is left alone.
    void cutAfterWritten();
    // Makes the written bytes reach the disk; throws FileError.
    void sync();
    FileIdentity identity() const;
    bool isRegular() const;
    // How many bytes were written.
    std::int64_t written() const { return written_; }
    int fd() const { return handle_.fd(); }

private:
    explicit OutputFile(FileHandle handle) : handle_(std::move(handle)) {}
    FileHandle handle_;
    std::int64_t written_ = 0;
};

// Files 1, 2 and 3, each open or not.
struct OpenFiles {
    std::optional<InputFile> input;
    std::optional<InputFile> definition;
    std::optional<OutputFile> output;

    void closeAll();
};
