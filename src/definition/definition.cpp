// The statement loop of a definition file and its three one-line statements INFILE, OUTFILE
// and VIEWMODE; RECORD and PARSE are handed to their section readers.
#include "definition/definition.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <string_view>
#include <vector>

#include "definition/definition_reader.h"
#include "definition/parse_section.h"
#include "definition/record_section.h"
#include "state/run_state.h"

namespace {

std::size_t number(Statement statement) { return static_cast<std::size_t>(statement); }

constexpr std::array<std::string_view, 6> statementNames{
    "", "INFILE statement", "OUTFILE statement", "VIEWMODE statement", "RECORD section", "PARSE section"};
constexpr std::array<std::string_view, 6> keywords{"", "INFILE", "OUTFILE", "VIEWMODE", "RECORD", "PARSE"};

class StatementReader {
public:
    StatementReader(DefinitionReader& reader, RunState& state) : reader_(reader), state_(state) {}

    [[noreturn]] void readStatements();

private:
    bool readStatement(bool afterLoneLineEnd);
    void begin(Statement statement);
    void readInfile();
    void readOutfile();
    void readViewmode();

    DefinitionReader& reader_;
    RunState& state_;
    std::array<bool, 6> seen_{};  // infileSeen ... parseSeen, by statement number

};

void StatementReader::readStatements() {
    bool afterLoneLineEnd = false;
    for (;;) {
        state_.currentStatement = Statement::none;
        reader_.readChar();
        bool statementRead = readStatement(afterLoneLineEnd);
        // The byte after a statement's line-end character is passed over unexamined: the LF
        // of CR LF, or, after a lone line end, whatever comes next.
        afterLoneLineEnd = statementRead && reader_.currentChar() != '\n';
    }
}

// One statement, or a byte from 0x00 to 0x20 between statements (false).
bool StatementReader::readStatement(bool afterLoneLineEnd) {
    switch (reader_.currentChar()) {
    case 'I': begin(Statement::infile); readInfile(); return true;
    case 'O': begin(Statement::outfile); readOutfile(); return true;
    case 'V': begin(Statement::viewmode); readViewmode(); return true;
    case 'R':
        begin(Statement::record);
        readRecordSection(reader_, state_.recordLayout);
        state_.recordLayout.declared = true;
        return true;
    case 'P': begin(Statement::parse); readParseSection(reader_, state_.substitutions); return true;
    default:
        if (reader_.currentChar() <= 0x20) return false;
        reader_.fail(afterLoneLineEnd
                         ? "INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected (the line before does not end in CR LF)"
                         : "INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected");
    }
}

void StatementReader::begin(Statement statement) {
    if (seen_[number(statement)]) reader_.fail(std::string(keywords[number(statement)]) + " given a second time");
    seen_[number(statement)] = true;
    state_.currentStatement = statement;
}

void StatementReader::readInfile() {
    reader_.matchKeywordTail("NFILE");
    reader_.expectEquals("INFILE");
    state_.defInName = reader_.readFileName("INFILE");
}

void StatementReader::readOutfile() {
    reader_.matchKeywordTail("UTFILE");
    reader_.expectEquals("OUTFILE");
    state_.defOutName = reader_.readFileName("OUTFILE");
}

void StatementReader::readViewmode() {
    reader_.matchKeywordTail("IEWMODE");
    reader_.expectEquals("VIEWMODE");
    switch (reader_.currentChar()) {
    case 'A': reader_.matchKeywordTail("SCII"); state_.viewMode = ViewMode::ascii; break;
    case 'H': reader_.matchKeywordTail("EX"); state_.viewMode = ViewMode::hex; break;
    case 'M': reader_.matchKeywordTail("IXED"); state_.viewMode = ViewMode::mixed; break;
    case 'D': reader_.matchKeywordTail("EFINED"); state_.viewMode = ViewMode::defined; break;
    default: reader_.fail("ASCII, HEX, MIXED or DEFINED expected after VIEWMODE =");
    }
    reader_.expectLineEnd("line end expected after the VIEWMODE value");
}

[[noreturn]] void readBytes(RunState& state, std::span<const unsigned char> bytes, std::int64_t fileSize) {
    DefinitionReader reader(bytes, fileSize);
    StatementReader(reader, state).readStatements();
}

// The bytes of file 2 the reader can reach, read in one go, and the file's length.
struct HeldBytes {
    std::vector<unsigned char> bytes;
    std::int64_t fileSize;
};

HeldBytes readHeldBytes(const InputFile& file) {
    HeldBytes held{std::vector<unsigned char>(DefinitionReader::lastReadablePosition), 0};
    try {
        held.bytes.resize(file.readAt(1, held.bytes));
    } catch (const FileError& error) {
        // The system's reason as it is: "read: Input/output error".
        throw DefinitionFileError(error.what(), 0, 0);
    }
    // A file that fills the buffer is over the limit; its length is only for the message.
    held.fileSize = static_cast<std::int64_t>(held.bytes.size());
    if (held.bytes.size() == DefinitionReader::lastReadablePosition) {
        try {
            held.fileSize = std::max(held.fileSize, file.length());
        } catch (const FileError&) {
        }
    }
    return held;
}

}  // namespace

void readDefinition(RunState& state) {
    assert(state.files.definition);
    HeldBytes held = readHeldBytes(*state.files.definition);
    readBytes(state, held.bytes, held.fileSize);
}

void readDefinitionText(RunState& state, std::span<const unsigned char> text) {
    readBytes(state, text, static_cast<std::int64_t>(text.size()));
}

DefinitionFileError endedInsideStatement(const RunState& state, const EndOfDefinition& end) {
    assert(state.currentStatement != Statement::none);
    std::string cause = "end of file inside " + std::string(statementNames[number(state.currentStatement)]);
    if (end.afterLoneLineEnd) cause += " (the last line does not end in CR LF)";
    return DefinitionFileError(cause, end.line, end.column);
}

DefinitionFileError endedInsideStatement(const RunState& state) {
    EndOfDefinition end;  // no place when file 2 cannot be read again
    if (state.files.definition) {
        try {
            HeldBytes held = readHeldBytes(*state.files.definition);
            end = DefinitionReader(held.bytes, held.fileSize).endOfText();
        } catch (const DefinitionFileError&) {
        }
    }
    return endedInsideStatement(state, end);
}
