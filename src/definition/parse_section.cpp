// The PARSE section: the keyword line, pair lines and empty lines, and END. The sequence being
// read is its own buffer of at most 256 bytes.
#include "definition/parse_section.h"

#include <string>
#include <utility>

#include "definition/definition_reader.h"

namespace {

class ParseSectionReader {
public:
    ParseSectionReader(DefinitionReader& reader, SubstitutionTable& table)
        : reader_(reader), table_(table) {}

    void readParseSection();

private:
    void readPairLine();
    void readSequence();
    void readNumericItem(std::string_view digits, int base);
    void readQuotedItem();
    void appendByte(int value, int position);
    void clearSequence() { sequenceBuffer_.clear(); }
    int sequenceLength() const { return static_cast<int>(sequenceBuffer_.size()); }

    DefinitionReader& reader_;
    SubstitutionTable& table_;
    ByteString sequenceBuffer_;
};

void ParseSectionReader::readParseSection() {
    reader_.matchKeywordTail("ARSE");
    // The line end looked for at the top of a pass closes whatever came before it: the
    // keyword line, an empty line, a pair line's first line-end character, or a line that
    // began with neither "/" nor "E". Its diagnostic says which.
    std::string_view lineEndCause = "line end expected after PARSE";
    for (;;) {
        clearSequence();
        reader_.expectLineEnd(lineEndCause);
        reader_.skipEmptyLines();
        lineEndCause = "\"/\" or END expected at the start of a PARSE line";
        if (reader_.currentChar() == '/') {
            readPairLine();
            // A pair line ends in two line-end characters; after a lone one, only END or an
            // empty line may follow directly.
            lineEndCause = "CR LF expected at the end of the pair line before";
        }
        if (reader_.currentChar() == 'E') {
            int wordStart = reader_.readPosition();
            std::string word = reader_.readWord();
            if (word != "END") reader_.failAt(wordStart, "END expected, found " + word);
            break;
        }
    }
    reader_.expectLineEnd("line end expected after END");
}

void ParseSectionReader::readPairLine() {
    int lineStart = reader_.readPosition();
    readSequence();
    if (sequenceLength() == 0) reader_.failAt(lineStart, "empty from-sequence");
    if (reader_.currentChar() != ',') reader_.fail("\",\" expected after the from-sequence");
    ByteString from = sequenceBuffer_;
    table_.startsSequence[from.front()] = true;

    clearSequence();
    reader_.readChar();
    reader_.skipBlanks();
    if (reader_.currentChar() != '/') reader_.fail("\"/\" expected after the \",\"");
    readSequence();
    ByteString to = sequenceBuffer_;
    reader_.expectLineEnd("line end expected after the to-sequence");

    if (table_.pairCount == static_cast<int>(SubstitutionTable::capacity)) {
        reader_.failAt(lineStart, "more than 512 pairs");
    }
    insertPair(table_, std::move(from), std::move(to));
}

void ParseSectionReader::readSequence() {
    do {
        reader_.readChar();
        switch (reader_.currentChar()) {
        case 'H': readNumericItem("0123456789ABCDEF", 16); break;
        case 'D': readNumericItem("0123456789", 10); break;
        case 'B': readNumericItem("01", 2); break;
        case '"': readQuotedItem(); break;
        default: reader_.fail("H, D, B or '\"' expected right after \"/\"");
        }
        reader_.skipBlanks();
    } while (reader_.currentChar() == '/');
}

void ParseSectionReader::readNumericItem(std::string_view digits, int base) {
    int itemStart = reader_.readPosition() - 1;
    std::string kind(1, static_cast<char>(reader_.currentChar()));
    int value = 0;
    for (int digit = reader_.nextDigit(digits); digit != 0; digit = reader_.nextDigit(digits)) {
        value = value * base + (digit - 1);
        if (value > 255) reader_.fail("value above 255 in /" + kind + " item");
    }
    appendByte(value, itemStart);
}

void ParseSectionReader::readQuotedItem() {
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
void ParseSectionReader::appendByte(int value, int position) {
    if (sequenceLength() == static_cast<int>(SubstitutionTable::longestSequence)) {
        reader_.failAt(position, "sequence longer than 256 bytes");
    }
    sequenceBuffer_.push_back(static_cast<unsigned char>(value));
}

}  // namespace

void readParseSection(DefinitionReader& reader, SubstitutionTable& table) {
    ParseSectionReader(reader, table).readParseSection();
}
