// DefinitionReader: the character source of a definition file and the lexical operations the
// statement and section readers are built from. It holds one current character, upper-cased,
// and the 1-based position of the byte it came from; there is no look-ahead. A reader over a
// typed reply may keep the letters as written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "definition/definition_error.h"

// Places in the diagnostics are 1-based lines and byte columns. A LF ends a line, and so does
// a CR that is not followed by a LF; the CR and LF of CR LF are the last two columns of the
// line they end. A tab is one column like any other byte. The end of the file is placed just
// after its last byte.
class DefinitionReader {
public:
    // The position is a signed 16-bit count: a read beyond this position fails instead of
    // finding the end, so 32,766 bytes is the largest file that can be read.
    static constexpr int lastReadablePosition = 32767;

    // Whether readChar upper-cases: always for a definition file.
    enum class Letters { upperCased, asWritten };

    // Reads over `bytes` (the file's first bytes, at most lastReadablePosition of them are
    // looked at); `fileSize` is the whole file's length, used only in the size diagnostic.
    DefinitionReader(std::span<const unsigned char> bytes, std::int64_t fileSize,
                     Letters letters = Letters::upperCased);
    explicit DefinitionReader(std::span<const unsigned char> bytes, Letters letters = Letters::upperCased)
        : DefinitionReader(bytes, static_cast<std::int64_t>(bytes.size()), letters) {}

    unsigned char currentChar() const { return currentChar_; }
    int readPosition() const { return readPosition_; }

    // The next byte, upper-cased (unless letters are kept as written), into currentChar. Past the last byte it throws
    // EndOfDefinition; beyond lastReadablePosition, DefinitionFileError.
    void readChar();
    void skipBlanks();
    // Blanks, then exactly one CR or LF; `cause` is the diagnostic when neither comes.
    void expectLineEnd(std::string_view cause);
    // Past CR, LF, blanks and tabs to the first visible character; a control character there
    // is a fault.
    void skipEmptyLines();
    // currentChar is the keyword's first letter; the rest must follow exactly.
    void matchKeywordTail(std::string_view tail);
    // Blanks, "=", blanks; `keyword` names what the "=" must follow, for the diagnostic.
    void expectEquals(std::string_view keyword);
    // A run of bytes above 0x20, then the line end; `keyword` as for expectEquals.
    std::string readFileName(std::string_view keyword);
    std::string readWord();
    std::string nextWord();
    // Reads one byte; the 1-based place of the byte, upper-cased, in `digits` (capitals), 0
    // when it is none of them.
    int nextDigit(std::string_view digits);

    // The fault found at currentChar, or at an earlier position.
    [[noreturn]] void fail(const std::string& cause) const;
    [[noreturn]] void failAt(int position, const std::string& cause) const;

    struct Place {
        int line;
        int column;
    };
    Place placeOf(int position) const;
    // What readChar throws past the last byte: the place just after it.
    EndOfDefinition endOfText() const;

private:
    std::span<const unsigned char> bytes_;
    std::int64_t fileSize_;
    Letters letters_;
    unsigned char currentChar_ = 0;
    int readPosition_ = 0;
};

// Byte values as the diagnostics show them: 0x0C.
std::string hexByte(unsigned char value);
