// The bytes a printer channel has taken and not yet written: appended at the back, written from
// the front. The room for the next bytes is made by moving what is left to the front or by
// growing, so a long listing reuses one block of memory.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string_view>
#include <vector>

#include "console/printer_channel.h"

class PrinterBuffer {
public:
    void append(std::string_view bytes) {
        char* room = reserve(bytes.size());
        std::copy(bytes.begin(), bytes.end(), room);
        commit(bytes.size());
    }
    // Room for n bytes at the back; commit(k) with k <= n takes the first k of them.
    char* reserve(std::size_t n) {
        if (bytes_.size() - end_ < n) {
            std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(start_),
                      bytes_.begin() + static_cast<std::ptrdiff_t>(end_), bytes_.begin());
            end_ -= start_;
            start_ = 0;
            if (bytes_.size() - end_ < n) bytes_.resize(std::max(2 * bytes_.size(), end_ + n));
        }
        reserved_ = n;
        return bytes_.data() + end_;
    }
    void commit(std::size_t n) {
        assert(n <= reserved_);
        end_ += n;
        reserved_ = 0;
    }

    const char* data() const { return bytes_.data() + start_; }
    std::size_t size() const { return end_ - start_; }
    bool empty() const { return start_ == end_; }
    // The first n bytes were written.
    void consume(std::size_t n) {
        assert(n <= size());
        start_ += n;
        if (start_ == end_) start_ = end_ = 0;
    }
    void clear() { start_ = end_ = 0; }

private:
    std::vector<char> bytes_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::size_t reserved_ = 0;
};

// What a device, a pipe or a command that keeps up is given at once (no more than a pipe takes
// in one piece); one that is behind gets every line as it comes.
constexpr std::size_t deviceBatch = 4096;

// A channel that takes its bytes into a PrinterBuffer; what delivers them is the subclass's.
class BufferedPrinterChannel : public PrinterChannel {
public:
    void send(std::string_view bytes) override { buffer_.append(bytes); }
    char* reserve(std::size_t n) override { return buffer_.reserve(n); }
    void commit(std::size_t n) override { buffer_.commit(n); }
    std::size_t pending() const override { return buffer_.size(); }

protected:
    PrinterBuffer buffer_;
};
