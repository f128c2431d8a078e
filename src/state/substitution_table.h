// The substitution pairs of a PARSE section: up to 512 pairs of byte strings, kept in
// ascending byte order of their from-sequences, and a flag per byte value that begins one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

using ByteString = std::basic_string<unsigned char>;

struct SubstitutionTable {
    static constexpr std::size_t capacity = 512;
    static constexpr std::size_t longestSequence = 256;

    std::vector<ByteString> fromSeq;  // pairCount entries, 1 to 256 bytes each
    std::vector<ByteString> toSeq;    // pairCount entries, 0 to 256 bytes each
    int pairCount = 0;
    std::array<bool, 256> startsSequence{};
};

// Byte order: unsigned bytes compared from the first; a proper prefix is the smaller.
bool byteOrderLess(const ByteString& a, const ByteString& b);

// Adds a pair in one pass that carries it up the table: at every stored pair whose
// from-sequence is strictly greater than the carried one, the two are exchanged. Equal
// from-sequences are never exchanged. The caller keeps pairCount below the capacity.
void insertPair(SubstitutionTable& table, ByteString from, ByteString to);
