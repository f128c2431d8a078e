// The items of a sequence literal: numeric items in base 16, 10 or 2 that may never exceed 255
// while their digits are read, and quoted text without control characters or escapes.
#include "definition/sequence_literal.h"

#include <string>

#include "console/ascii_case.h"
#include "definition/definition_reader.h"

void SequenceLiteral::read() {
    do {
        itemStart_ = reader_.readPosition();
        reader_.readChar();
        switch (upperCased(reader_.currentChar())) {
        case 'H': readNumericItem("0123456789ABCDEF", 16); break;
        case 'D': readNumericItem("0123456789", 10); break;
        case 'B': readNumericItem("01", 2); break;
        case '"': readQuotedItem(); break;
        default: reader_.fail("H, D, B or '\"' expected right after \"/\"");
        }
        reader_.skipBlanks();
    } while (reader_.currentChar() == '/');
}

void SequenceLiteral::readNumericItem(std::string_view digits, int base) {
    int itemStart = reader_.readPosition() - 1;
    std::string kind(1, static_cast<char>(upperCased(reader_.currentChar())));
    int value = 0;
    for (int digit = reader_.nextDigit(digits); digit != 0; digit = reader_.nextDigit(digits)) {
        value = value * base + (digit - 1);
        if (value > 255) reader_.fail("value above 255 in /" + kind + " item");
    }
    appendByte(value, itemStart);
}

void SequenceLiteral::readQuotedItem() {
    for (;;) {
        reader_.readChar();
        unsigned char c = reader_.currentChar();
        if (c == '\r' || c == '\n') reader_.fail("line end inside quoted text");
        if (c == '\t') reader_.fail("tab inside quoted text");
        if (c < 0x20) reader_.fail("control character " + hexByte(c) + " inside quoted text");
        if (c == '"') break;
        appendByte(c, reader_.readPosition());
    }
    reader_.readChar();
}

// `position` is where the byte's item or character stands, for the diagnostic.
void SequenceLiteral::appendByte(int value, int position) {
    if (bytes_.size() == longest_) {
        overflowed_ = true;
        reader_.failAt(position, "sequence longer than " + std::to_string(longest_) + " bytes");
    }
    bytes_.push_back(static_cast<unsigned char>(value));
}
