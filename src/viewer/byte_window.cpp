// Positioned reads of the input file into the viewer's buffers.
#include "viewer/byte_window.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "state/files.h"

void readInputBytes(const InputFile& file, std::int64_t position, std::span<unsigned char> buffer) {
    const std::size_t got = file.readAt(position, buffer);
    if (got < buffer.size()) {
        const std::int64_t wanted = position + static_cast<std::int64_t>(buffer.size()) - 1;
        throw FileError("read: the input file ends before byte " + std::to_string(wanted), 0);
    }
}

void ByteWindow::load(const InputFile& file, std::int64_t first, std::int64_t last, std::int64_t limit) {
    assert(first <= last && last <= limit && last - first < static_cast<std::int64_t>(buffer_.size()));
    if (bytes().holds(first, last)) return;
    size_ = 0;  // a read that fails part way leaves nothing behind that looks valid
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), limit - first + 1));
    readInputBytes(file, first, std::span(buffer_).first(count));
    start_ = first;
    size_ = count;
}
