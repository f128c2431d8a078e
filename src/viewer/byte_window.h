// Bytes of the input file read into memory by positioned reads: the page's bytes at once, and
// a listing's bytes in large blocks. A file that ends before the bytes asked for (it shrank
// while it was shown) is a failed read like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/dump_line.h"

class InputFile;

// Fills buffer with the bytes from the 1-based position in one positioned read; throws
// FileError when the read fails or the file ends first.
void readInputBytes(const InputFile& file, std::int64_t position, std::span<unsigned char> buffer);

// A block of the input file held in memory, read again only when bytes outside it are needed.
class ByteWindow {
public:
    explicit ByteWindow(std::size_t capacity) : buffer_(capacity) {}

    // Makes the window hold first..last (last - first smaller than the capacity), reading from
    // first on as many bytes as fit and as lie up to limit. Throws FileError; the window then
    // holds nothing.
    void load(const InputFile& file, std::int64_t first, std::int64_t last, std::int64_t limit);
    FileBytes bytes() const { return {start_, std::span<const unsigned char>(buffer_.data(), size_)}; }
    // True when the window holds first..last already: load would not read.
    bool holds(std::int64_t first, std::int64_t last) const { return bytes().holds(first, last); }

private:
    std::vector<unsigned char> buffer_;
    std::int64_t start_ = 1;
    std::size_t size_ = 0;
};
