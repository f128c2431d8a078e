// The substitution pairs of a PARSE section: up to 512 pairs of byte strings, kept in
// ascending byte order of their from-sequences.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

using ByteString = std::basic_string<unsigned char>;

struct SubstitutionTable {
    static constexpr std::size_t capacity = 512;
    static constexpr std::size_t longestSequence = 256;

    // Filled by insertPair only, which keeps the two of one length.
    std::vector<ByteString> fromSeq;  // pairCount() entries, 1 to 256 bytes each
    std::vector<ByteString> toSeq;    // pairCount() entries, 0 to 256 bytes each

    int pairCount() const { return static_cast<int>(fromSeq.size()); }
};

// Byte order: unsigned bytes compared from the first; a proper prefix is the smaller.
bool byteOrderLess(const ByteString& a, const ByteString& b);

// Adds a pair in one pass that carries it up the table: at every stored pair whose
// from-sequence is strictly greater than the carried one, the two are exchanged. Equal
// from-sequences are never exchanged. The caller keeps pairCount() below the capacity.
void insertPair(SubstitutionTable& table, ByteString from, ByteString to);
