// A table whose from-sequences are all one byte long (a code page, a tr-like table) as a map of
// the 256 byte values: each byte has exactly one output, its first pair's to-sequence or itself,
// so the translation needs no decisions and nothing waits for the next block. When every
// to-sequence is one byte the map is a permutation-like table of 256 bytes, applied in place
// (32 bytes at a time with AVX2); otherwise each byte's output is copied from a table of
// fixed-size entries.
//
// Invariants: image(b) is the to-sequence of the first pair in table order whose from-sequence
// is b, or b itself when there is none; the output of a run of bytes is their images in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "state/substitution_table.h"

class ByteMap {
public:
    // The map of the table when each of its from-sequences is one byte; none otherwise (and for
    // an empty table, which is a copy).
    static std::optional<ByteMap> of(const SubstitutionTable& table);

    // Every byte's image is one byte long.
    bool oneToOne() const { return oneToOne_; }
    // The longest image, and how many bytes an output may need past its end (fixed-size copies).
    std::size_t widest() const { return widest_; }
    static constexpr std::size_t slack = 16;

    std::span<const unsigned char> image(unsigned char b) const;

    // oneToOne only: each of bytes[0, n) replaced by its image.
    void mapInPlace(unsigned char* bytes, std::size_t n) const;
    // The images of in[0, n) written from `out` on, which has room for n * widest() + slack
    // bytes; returns how many bytes the images take.
    std::size_t expand(const unsigned char* in, std::size_t n, unsigned char* out) const;

private:
    ByteMap() = default;
    static constexpr std::size_t entrySize = 16;

    bool oneToOne_ = true;
    bool allShort_ = true;  // every image fits an entry
    bool wide_ = false;     // AVX2 for mapInPlace
    std::size_t widest_ = 0;
    std::array<unsigned char, 256> single_{};         // oneToOne: the image of each byte
    std::array<std::uint16_t, 256> length_{};         // of each image
    std::vector<std::array<unsigned char, entrySize>> entries_;  // by byte: the image's first bytes
    std::vector<ByteString> long_;                    // by byte: the images longer than an entry
};
