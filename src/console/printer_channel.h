// Where printed bytes go: a file or device, or a shell command reading them on its standard
// input. Bytes are buffered; a channel that cannot be opened or written throws PrinterError and
// keeps every byte it has not delivered, so the caller may repeat the operation.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PrinterChannel {
public:
    virtual ~PrinterChannel() = default;
    // Takes the bytes of one printer operation. When the buffer is full it is delivered first,
    // before any of these bytes are taken; a failure then leaves the bytes untaken.
    virtual void send(std::string_view bytes) = 0;
    // Room for n more bytes in the buffer, which the caller writes in place and then hands over
    // with commit(n) (or gives up by not committing). Null when the channel has no such room
    // now; the caller then sends the bytes instead. Never delivers and never fails, so nothing
    // is taken until the commit.
    virtual char* reserve(std::size_t n) {
        static_cast<void>(n);
        return nullptr;
    }
    // Takes the first n bytes of the room the last reserve gave.
    virtual void commit(std::size_t n) { static_cast<void>(n); }
    // Delivers every buffered byte.
    virtual void flush() = 0;
    // The end of the channel: delivers every byte and, for a command, waits for it and throws
    // PrinterError when it failed (bytes written into a pipe are no proof that they were printed).
    virtual void close() { flush(); }
};

// The channel named by the setting (the value of TRELVIX_PRINTER, or null for the default
// file LPT1.PRN): "|command" runs the command, anything else is a file opened for appending.
// Nothing is opened before the first byte is delivered.
std::unique_ptr<PrinterChannel> makePrinterChannel(const char* setting);

// Keeps every byte in memory; for tests.
class MemoryPrinter : public PrinterChannel {
public:
    void send(std::string_view bytes) override;
    // Room in a side buffer that commit appends; none while a failure is pending, so that the
    // bytes go to the failing send. The room starts out as bytes 0, so that a byte the caller
    // forgot to write shows.
    char* reserve(std::size_t n) override;
    void commit(std::size_t n) override;
    int commits() const { return commits_; }
    void flush() override {}
    const std::string& bytes() const { return bytes_; }
    // Makes the next n sends fail, as a printer that is not ready.
    void failNext(int n) { failures_ = n; }

private:
    std::string bytes_;
    std::string room_;
    int failures_ = 0;
    int commits_ = 0;
};
