// The translation itself, fed with blocks of input and told when the input ends; it knows no
// files. The matcher decides each block; bytes whose match cannot be decided yet (at most
// longest-1 of them) are carried to the next block; the translated bytes go out through a
// ByteSink in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "translator/matcher.h"
#include "translator/raw_buffer.h"

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes every byte or throws.
    virtual void put(std::span<const unsigned char> bytes) = 0;
};

class StreamTranslator {
public:
    static constexpr std::size_t defaultBlockSize = std::size_t{1} << 20;
    static constexpr std::size_t maxBlockSize = std::size_t{1} << 30;

    StreamTranslator(Matcher& matcher, ByteSink& sink, std::size_t blockSize = defaultBlockSize);

    // Where the next block is to be read: blockSize bytes.
    std::span<unsigned char> space();
    // The first n bytes of space() are the next input.
    void commit(std::size_t n);
    // Copies bytes through space() and commit().
    void feed(std::span<const unsigned char> bytes);
    // The end of the input: decides the carried bytes and hands every translated byte on.
    void finish();

private:
    void translateBuffered(bool atEnd);
    void emitLong(const unsigned char* bytes, std::size_t n);
    void flushOut();

    Matcher& matcher_;
    ByteSink& sink_;
    std::size_t blockSize_;
    RawBuffer<unsigned char> in_;
    std::size_t carried_ = 0;
    RawBuffer<unsigned char> out_;
    std::size_t outUsed_ = 0;
};
