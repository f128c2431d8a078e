// Sequence literals: one or more items /Hxx, /Dnnn, /Bbbbbbbbb and /"text" read through a
// DefinitionReader into a byte string of bounded length. The PARSE section reads its pairs with
// it, and the viewer reads a find reply with it.
#pragma once

#include <cstddef>

#include "definition/substitution_table.h"

class DefinitionReader;

class SequenceLiteral {
public:
    SequenceLiteral(DefinitionReader& reader, std::size_t longest) : reader_(reader), longest_(longest) {}

    // Reads the items from currentChar on the first "/" and appends their bytes; returns with
    // currentChar on the first character after the literal and the blanks behind it. Kind
    // letters and digits are taken in either case; quoted text as the reader delivers it.
    // Throws DefinitionFileError at the first fault.
    void read();
    void clear() { bytes_.clear(); }
    const ByteString& bytes() const { return bytes_; }

    // The reader's position of the "/" of the item read last (0 before the first).
    int itemStart() const { return itemStart_; }
    // True when reading failed because the literal would hold more than `longest` bytes.
    bool overflowed() const { return overflowed_; }

private:
    void readNumericItem(std::string_view digits, int base);
    void readQuotedItem();
    void appendByte(int value, int position);

    DefinitionReader& reader_;
    std::size_t longest_;
    ByteString bytes_;
    int itemStart_ = 0;
    bool overflowed_ = false;
};
