// The RECORD section: a keyword line, field lines of an optional name and a type, and END.
#include "definition/record_section.h"

#include <string>

#include "definition/definition_reader.h"

namespace {

// Reads the digits of a STRING length; the value stops growing once it is too large, so a
// long run of digits cannot overflow.
int readStringLength(DefinitionReader& reader) {
    reader.skipBlanks();
    if (reader.currentChar() != '*') reader.fail("\"*\" expected after STRING");
    reader.readChar();
    reader.skipBlanks();
    int start = reader.readPosition();
    int length = 0;
    while (reader.currentChar() >= '0' && reader.currentChar() <= '9') {
        if (length <= 255) length = length * 10 + (reader.currentChar() - '0');
        reader.readChar();
    }
    if (length > 255) reader.failAt(start, "STRING length above 255");
    return length;
}

// One field line; false when it is the END line that closes the section.
bool readFieldLine(DefinitionReader& reader, RecordLayout& layout) {
    std::string word = reader.nextWord();
    int lineStart = reader.readPosition() - static_cast<int>(word.size());
    int type = typeIndexOf(word);
    std::string name;
    if (type == 0) {
        if (word.empty()) reader.fail("field name or type expected");
        name = word;
        reader.skipBlanks();
        int typeStart = reader.readPosition();
        word = reader.readWord();
        type = typeIndexOf(word);
        if (word.empty()) reader.fail("type expected after the field name " + name);
        if (type == 0) reader.failAt(typeStart, "unknown type " + word);
    }

    RecordField field;
    if (type == stringTypeIndex) {
        field = {type, readStringLength(reader), 0};
        reader.expectLineEnd("line end expected after the STRING length");
    } else {
        if (type != endTypeIndex) field = {type, fieldTypeTable[type - 1].size, 0};
        reader.expectLineEnd("line end expected after " + word);
    }

    if (!name.empty()) {
        if (layout.fieldCount() == RecordLayout::capacity) reader.failAt(lineStart, "more than 256 field names");
        layout.fieldNames.push_back(name);
        field.nameIndex = layout.fieldCount();
    }
    if (type == endTypeIndex) return false;
    if (layout.entryCount() == RecordLayout::capacity) reader.failAt(lineStart, "more than 256 fields");
    layout.entries.push_back(field);
    return true;
}

}  // namespace

void readRecordSection(DefinitionReader& reader, RecordLayout& layout) {
    reader.matchKeywordTail("ECORD");
    reader.expectLineEnd("line end expected after RECORD");
    layout = RecordLayout{};
    while (readFieldLine(reader, layout)) {
    }
}
