// The PARSE section: the keyword line, pair lines and empty lines, and END. The sequence being
// read is its own buffer of at most 256 bytes.
#include "definition/parse_section.h"

#include <string>
#include <utility>

#include "definition/definition_reader.h"
#include "definition/sequence_literal.h"

namespace {

class ParseSectionReader {
public:
    ParseSectionReader(DefinitionReader& reader, SubstitutionTable& table)
        : reader_(reader), table_(table), sequence_(reader, SubstitutionTable::longestSequence) {}

    void readParseSection();

private:
    void readPairLine();
    void clearSequence() { sequence_.clear(); }

    DefinitionReader& reader_;
    SubstitutionTable& table_;
    SequenceLiteral sequence_;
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
    sequence_.read();
    if (sequence_.bytes().empty()) reader_.failAt(lineStart, "empty from-sequence");
    if (reader_.currentChar() != ',') reader_.fail("\",\" expected after the from-sequence");
    ByteString from = sequence_.bytes();

    clearSequence();
    reader_.readChar();
    reader_.skipBlanks();
    if (reader_.currentChar() != '/') reader_.fail("\"/\" expected after the \",\"");
    sequence_.read();
    ByteString to = sequence_.bytes();
    reader_.expectLineEnd("line end expected after the to-sequence");

    if (table_.pairCount() == static_cast<int>(SubstitutionTable::capacity)) {
        reader_.failAt(lineStart, "more than 512 pairs");
    }
    insertPair(table_, std::move(from), std::move(to));
}

}  // namespace

void readParseSection(DefinitionReader& reader, SubstitutionTable& table) {
    ParseSectionReader(reader, table).readParseSection();
}
