// The translated bytes on their way out, and the one place where output is made from input
// bytes and the matcher's decisions: the bytes between decisions copied, each decided
// occurrence replaced by its pair's to-sequence. With a sink, a full buffer goes to it and long
// runs go to it directly; without one (a block's output made on a deciding thread) the buffer
// grows to hold it all.
//
// Invariants: a fixed-size copy of Matcher::slack bytes is made only where the buffer has room
// for all of it, so that short copies need no exact length; a sink gets the bytes in order, each once,
// and the buffer is emptied before a sink is called, so that one that throws leaves nothing
// half-delivered behind.
#pragma once

#include <cstddef>
#include <span>

#include "translator/byte_map.h"
#include "translator/matcher.h"
#include "translator/raw_buffer.h"

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes every byte or throws.
    virtual void put(std::span<const unsigned char> bytes) = 0;
    // Takes the first n bytes of the buffer by taking the buffer itself, and gives back in its
    // place one of the same size whose bytes are unset; or throws, the buffer left as it was.
    // False when the sink does not take buffers: put() is then called with the bytes.
    virtual bool take(RawBuffer<unsigned char>& buffer, std::size_t n) {
        static_cast<void>(buffer);
        static_cast<void>(n);
        return false;
    }
};

class OutputBuffer {
public:
    // Room for `capacity` bytes at first; `sink` may be null.
    OutputBuffer(std::size_t capacity, Matcher::Replacements replacements, ByteSink* sink);

    // The bytes of in[from, to), each decided occurrence (all of them within) replaced.
    void emit(const unsigned char* in, std::span<const Matcher::Decision> decisions, std::size_t from,
              std::size_t to);
    void put(std::span<const unsigned char> bytes);
    // The images of in[0, n) under the map; a one-to-one map is applied to the bytes in place.
    void putMapped(const ByteMap& map, unsigned char* in, std::size_t n);
    // Room for at least `atLeast` bytes after those held, made by handing them to the sink (or
    // growing): the bytes from `at` up to `end` may be written, and wrote() says how far the
    // output now goes.
    struct Room {
        unsigned char* at;
        unsigned char* end;
    };
    Room room(std::size_t atLeast);
    void wrote(const unsigned char* to) { used_ = static_cast<std::size_t>(to - buffer_.data()); }
    // Touches every page of the buffer, so that the copies into it that are timed do not wait
    // for the system to give them their pages.
    void touch();
    // Hands what is held to the sink.
    void flush();

    std::span<const unsigned char> held() const { return {buffer_.data(), used_}; }
    void clear() { used_ = 0; }

private:
    void putLong(const unsigned char* bytes, std::size_t n);

    RawBuffer<unsigned char> buffer_;
    std::size_t used_ = 0;
    Matcher::Replacements replacements_;
    ByteSink* sink_;
};
