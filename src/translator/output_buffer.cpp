// Output made from input bytes and decisions, with fixed-size copies wherever both sides have
// the room, into a buffer that is flushed to its sink or grows.
#include "translator/output_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {
// Runs at least this long bypass a sink's buffer.
constexpr std::size_t directRun = std::size_t{1} << 16;
// Copies up to this long are done as one fixed-size copy (both sides have the slack for it).
constexpr std::size_t smallCopy = Matcher::slack;
}  // namespace

OutputBuffer::OutputBuffer(std::size_t capacity, Matcher::Replacements replacements, ByteSink* sink)
    : buffer_(std::max(capacity, 2 * SubstitutionTable::longestSequence) + smallCopy),
      replacements_(replacements),
      sink_(sink) {}

void OutputBuffer::putLong(const unsigned char* bytes, std::size_t n) {
    if (n == 0) return;
    const std::size_t room = buffer_.size() - used_;
    if (sink_ == nullptr) {
        if (n > room) buffer_.resize(std::max(2 * buffer_.size(), used_ + n + smallCopy));
    } else if (n > room || n >= directRun) {
        flush();
        if (n >= directRun || n > buffer_.size()) {
            sink_->put({bytes, n});
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
}

void OutputBuffer::put(std::span<const unsigned char> bytes) { putLong(bytes.data(), bytes.size()); }

void OutputBuffer::putMapped(const ByteMap& map, unsigned char* in, std::size_t n) {
    if (map.oneToOne()) {
        map.mapInPlace(in, n);
        putLong(in, n);
        return;
    }
    const std::size_t widest = map.widest();
    if (widest == 0) return;  // every byte deleted
    while (n > 0) {
        const std::size_t room = buffer_.size() - used_;
        const std::size_t fits = room >= ByteMap::slack + widest ? (room - ByteMap::slack) / widest : 0;
        if (fits == 0) {
            if (sink_ != nullptr) {
                flush();
            } else {
                buffer_.resize(2 * buffer_.size() + ByteMap::slack + widest);
            }
            continue;
        }
        const std::size_t k = std::min(n, fits);
        used_ += map.expand(in, k, buffer_.data() + used_);
        in += k;
        n -= k;
    }
}

void OutputBuffer::emit(const unsigned char* in, std::span<const Matcher::Decision> decisions, std::size_t from,
                        std::size_t to) {
    // The output position lives in a register here: the copies go through unsigned char,
    // which may alias any member, so used_ would be stored and reloaded at every copy. It
    // goes back to used_ around putLong, which may flush or grow the buffer.
    unsigned char* base = buffer_.data();
    unsigned char* fastEnd = base + buffer_.size() - smallCopy;
    unsigned char* o = base + used_;
    auto put = [&](const unsigned char* bytes, std::size_t n) {
        if (n <= smallCopy && o <= fastEnd) [[likely]] {
            std::memcpy(o, bytes, smallCopy);
            o += n;
            return;
        }
        used_ = static_cast<std::size_t>(o - base);
        putLong(bytes, n);
        base = buffer_.data();
        fastEnd = base + buffer_.size() - smallCopy;
        o = base + used_;
    };
    const Matcher::Replacements replacements = replacements_;
    std::size_t plainFrom = from;  // bytes from here to the next decision are copied
    for (const Matcher::Decision& d : decisions) {
        const std::size_t plain = d.position - plainFrom;
        const std::span<const unsigned char> replacement = replacements[d.pair];
        if ((plain | replacement.size()) < smallCopy && o <= fastEnd - smallCopy) [[likely]] {
            // Both short and room for both: fixed-size copies, one test. Most replacements
            // are shorter than 16 bytes, which takes one load and one store.
            std::memcpy(o, in + plainFrom, smallCopy);
            o += plain;
            if (replacement.size() <= 16) [[likely]] {
                std::memcpy(o, replacement.data(), 16);
            } else {
                std::memcpy(o, replacement.data(), smallCopy);
            }
            o += replacement.size();
        } else {
            put(in + plainFrom, plain);
            put(replacement.data(), replacement.size());
        }
        plainFrom = d.position + d.length;
    }
    assert(plainFrom <= to);
    put(in + plainFrom, to - plainFrom);
    used_ = static_cast<std::size_t>(o - base);
}

OutputBuffer::Room OutputBuffer::room(std::size_t atLeast) {
    if (buffer_.size() - used_ < atLeast) {
        if (sink_ != nullptr) flush();
        if (buffer_.size() - used_ < atLeast) buffer_.resize(std::max(2 * buffer_.size(), used_ + atLeast));
    }
    return {buffer_.data() + used_, buffer_.data() + buffer_.size()};
}

void OutputBuffer::touch() { std::memset(buffer_.data() + used_, 0, buffer_.size() - used_); }

void OutputBuffer::flush() {
    if (used_ == 0 || sink_ == nullptr) return;
    // Emptied first, so that a sink that throws leaves no half-delivered state behind.
    const std::size_t n = used_;
    used_ = 0;
    if (!sink_->take(buffer_, n)) sink_->put({buffer_.data(), n});
}
