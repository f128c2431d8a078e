// Where printed bytes go: a file or device, or a shell command reading them on its standard
// input. Taking bytes and handing them to the printer are apart: send (or reserve and commit)
// only fills the channel's buffer and never fails; deliver writes what the printer takes now,
// without waiting, and throws PrinterError when it fails, keeping every byte it has not
// written, so the caller may repeat it.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PrinterError : public std::runtime_error {
public:
    // A failure that ends the listing (a printer command that failed: repeating it would start
    // another job) rather than one that may clear (a printer that is not ready).
    enum class Kind { notReady, listingLost };
    explicit PrinterError(const std::string& what, Kind kind = Kind::notReady, std::string detail = {})
        : std::runtime_error(what), kind_(kind), detail_(std::move(detail)) {}
    bool endsListing() const { return kind_ == Kind::listingLost; }
    // What a failed command last said on its standard error, or empty.
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string detail_;
};

// How far deliver goes. keepUp: the program keeps no more bytes ahead of the printer than the
// channel's backlog (a regular file takes large writes; a device, a pipe or a command gets every
// line as it comes). listingEnd: every byte, and for a command its end and its exit status.
enum class PrinterGoal { keepUp, listingEnd };

// A file the printer may not be (the input file, say): a listing to it is refused.
struct RefusedFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string role;  // "input", "definition"
};

class PrinterChannel {
public:
    virtual ~PrinterChannel() = default;
    // What the reasons name the printer by: its file or its "|command".
    virtual std::string label() const { return "printer"; }
    // Adds a file that a listing must never reach; a channel that opens files refuses it.
    virtual void refuse(RefusedFile file) { static_cast<void>(file); }
    // Takes the bytes of one printer operation into the buffer.
    virtual void send(std::string_view bytes) = 0;
    // Room for n more bytes in the buffer, which the caller writes in place and then hands over
    // with commit(n) (or gives up by not committing). Null when the channel has no such room;
    // the caller then sends the bytes instead. Nothing is taken until the commit.
    virtual char* reserve(std::size_t n) {
        static_cast<void>(n);
        return nullptr;
    }
    // Takes the first n bytes of the room the last reserve gave.
    virtual void commit(std::size_t n) { static_cast<void>(n); }
    // The bytes taken that the printer has not taken yet.
    virtual std::size_t pending() const = 0;

    // Writes what the printer takes now without waiting, opening the file or starting the
    // command on the first byte of a listing. True when the goal is reached; false when the
    // printer is behind, and waitSet then names what to wait for. Throws PrinterError.
    virtual bool deliver(PrinterGoal goal) = 0;
    // How many more bytes may be taken before a keepUp delivery is worth a call: a regular
    // file's block once it is open, 0 for anything else.
    virtual std::size_t keepUpBacklog() const { return 0; }
    // The descriptors (with their events) whose readiness lets deliver go on; may be empty, the
    // caller then waits a short while.
    virtual void waitSet(std::vector<pollfd>& fds) const { static_cast<void>(fds); }
    // The listing is given up: the bytes not yet written are dropped, and a running command
    // loses its input and is ended. A file or device stays open.
    virtual void abandonListing() = 0;
    // The end of the program: what can still be written without waiting is written, and the
    // file is closed; a command in the middle of a listing is given up.
    virtual void close() {}
    // Lines for standard error, each with its "trelvix: " prefix, gathered since the last
    // call: what a printer command wrote on its standard error.
    virtual std::vector<std::string> takeReports() { return {}; }
};

// The channel named by the setting (the value of TRELVIX_PRINTER, or null for the default
// file LPT1.PRN): "|command" runs the command, one run a listing, anything else is a file
// opened for appending. Nothing is opened before the first byte is delivered.
std::unique_ptr<PrinterChannel> makePrinterChannel(const char* setting);

// How long a printer may take nothing before its listing is given up where nobody can press a
// key: the value of TRELVIX_PRINTER_TIMEOUT in seconds (a decimal number above 0, at most a
// day), or `fallback` when it is absent or empty. A value that is not such a number gives
// `fallback` too, with the complaint set.
std::chrono::milliseconds printerPatienceFrom(const char* setting, std::chrono::milliseconds fallback,
                                              std::string& complaint);

// Keeps every delivered byte in memory; for tests.
class MemoryPrinter : public PrinterChannel {
public:
    void send(std::string_view bytes) override { buffer_.append(bytes); }
    char* reserve(std::size_t n) override;
    void commit(std::size_t n) override;
    bool deliver(PrinterGoal goal) override;
    void abandonListing() override { buffer_.clear(); }
    std::size_t pending() const override { return buffer_.size(); }
    const std::string& bytes() const { return bytes_; }
    // Makes the next n deliveries fail, as a printer that is not ready.
    void failNext(int n) { failures_ = n; }

private:
    std::string buffer_;  // taken, not yet delivered
    std::size_t reserved_ = 0;
    std::string bytes_;
    int failures_ = 0;
};
