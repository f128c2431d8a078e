// The translation itself, fed with blocks of input and told when the input ends; it knows no
// files. Bytes whose match cannot be decided yet (at most longest-1 of them) are carried to the
// next block; the translated bytes go out through a ByteSink in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
    static constexpr std::size_t windowSize = std::size_t{1} << 15;
    static constexpr std::size_t sectionSize = std::size_t{1} << 15;
    static_assert(sectionSize % Matcher::markGroup == 0, "full sections are marked without a serial rest");

    // How start bytes are decided: walks and windows, the automaton, or (normally) whichever
    // suits the density of start bytes in a sample of each block.
    enum class Strategy { adaptive, walk, automaton };

    StreamTranslator(const Matcher& matcher, ByteSink& sink, std::size_t blockSize = defaultBlockSize,
                     Strategy strategy = Strategy::adaptive);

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
    // Each translates the buffer up to the returned position, which leaves at most longest-1
    // bytes undecided.
    std::size_t translateSparse(std::size_t end, std::size_t limit);
    std::size_t translateDense(std::size_t end, std::size_t limit, bool atEnd);
    std::size_t runWindow(std::size_t i, std::size_t end, std::size_t limit);
    // Writes the replacement or the byte at i; returns the next position.
    inline std::size_t emitDecision(std::size_t i, Matcher::PatternId id);
    inline void emit(const unsigned char* bytes, std::size_t n);
    void emitLong(const unsigned char* bytes, std::size_t n);
    void flushOut();

    const Matcher& matcher_;
    ByteSink& sink_;
    std::size_t blockSize_;
    Strategy strategy_;
    bool useAutomaton_ = false;
    RawBuffer<unsigned char> in_;
    std::size_t carried_ = 0;
    RawBuffer<unsigned char> out_;
    std::size_t outUsed_ = 0;
    RawBuffer<Matcher::PatternId> window_;
    RawBuffer<Matcher::Entry> entries_;  // the automaton's entry per position of a section
};
