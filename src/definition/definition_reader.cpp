// The lexical operations over the bytes of a definition file, and the places and causes of
// the faults they find.
#include "definition/definition_reader.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "console/ascii_case.h"

namespace {

// Steps through a byte buffer one character at a time and raises a located fault where the text
// breaks the expected form. The matchers start from the current character and leave the reader on
// the first one they did not consume, so calls chain without look-ahead; one readChar has to come
// before them. Advancing goes only through readChar, so the end and the size limit surface there
// as exceptions. Lines and columns are not tracked on the way but recounted from the position when
// needed.
constexpr unsigned char cr = 0x0D;
constexpr unsigned char lf = 0x0A;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(unsigned char c) { return c == cr || c == lf; }
bool isLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::string hexByte(unsigned char value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

DefinitionReader::DefinitionReader(std::span<const unsigned char> bytes, std::int64_t fileSize, Letters letters)
    : bytes_(bytes.first(std::min<std::size_t>(bytes.size(), lastReadablePosition))),
      fileSize_(fileSize),
      letters_(letters) {}

void DefinitionReader::readChar() {
    ++readPosition_;
    // The limit is tested before the end: with 32,767 or more bytes, the read at position 32,768
    // reports the size, where the next test would take the clamped buffer for a finished file.
    if (readPosition_ > lastReadablePosition) {
        fail(std::to_string(fileSize_) + " bytes is over the limit of " +
             std::to_string(lastReadablePosition - 1));
    }
    if (static_cast<std::size_t>(readPosition_) > bytes_.size()) throw endOfText();
    unsigned char c = bytes_[static_cast<std::size_t>(readPosition_ - 1)];
    currentChar_ = letters_ == Letters::upperCased ? upperCased(c) : c;
}

void DefinitionReader::skipBlanks() {
    while (isBlank(currentChar_)) readChar();
}

void DefinitionReader::expectLineEnd(std::string_view cause) {
    skipBlanks();
    if (!isLineEnd(currentChar_)) fail(std::string(cause));
    // With CR LF this steps only onto the LF, which skipEmptyLines passes later.
    readChar();
}

void DefinitionReader::skipEmptyLines() {
    do {
        while (isLineEnd(currentChar_)) readChar();
        skipBlanks();
    } while (isLineEnd(currentChar_));
    // The loop leaves neither a blank nor a line end current, so a value below 0x21 can only be a
    // control character.
    if (currentChar_ < 0x21) fail("control character " + hexByte(currentChar_) + " where a line should begin");
}

void DefinitionReader::matchKeywordTail(std::string_view tail) {
    std::string keyword = static_cast<char>(currentChar_) + std::string(tail);
    for (char expected : tail) {
        readChar();
        if (currentChar_ != static_cast<unsigned char>(expected)) fail(keyword + " expected");
    }
    // What follows the keyword is not judged here: PARSEX passes and fails at the caller's
    // expectLineEnd.
    readChar();
}

void DefinitionReader::expectEquals(std::string_view keyword) {
    skipBlanks();
    if (currentChar_ != '=') fail("\"=\" expected after " + std::string(keyword));
    readChar();
    skipBlanks();
}

std::string DefinitionReader::readFileName(std::string_view keyword) {
    std::string name;
    while (currentChar_ > 0x20) {
        name += static_cast<char>(currentChar_);
        readChar();
    }
    if (name.empty()) fail("file name expected after " + std::string(keyword) + " =");
    expectLineEnd("line end expected after the file name");
    return name;
}

std::string DefinitionReader::readWord() {
    std::string word;
    while (isLetter(currentChar_)) {
        word += static_cast<char>(currentChar_);
        readChar();
    }
    return word;
}

std::string DefinitionReader::nextWord() {
    skipEmptyLines();
    return readWord();
}

// Adding one keeps 0 free for "no digit": among hexadecimal digits "A" gives 11, and the caller
// subtracts one. A rejected byte stays current, so the caller goes on from it.
int DefinitionReader::nextDigit(std::string_view digits) {
    readChar();
    std::size_t at = digits.find(static_cast<char>(upperCased(currentChar_)));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void DefinitionReader::fail(const std::string& cause) const { failAt(readPosition_, cause); }

void DefinitionReader::failAt(int position, const std::string& cause) const {
    Place place = placeOf(position);
    throw DefinitionFileError(cause, place.line, place.column);
}

EndOfDefinition DefinitionReader::endOfText() const {
    std::size_t size = bytes_.size();
    Place end = placeOf(static_cast<int>(size) + 1);
    // After a lone CR or LF, expectLineEnd's own readChar meets the end; after CR LF that call
    // still succeeds, on the LF. The flag keeps the two cases apart.
    bool lone = size > 0 && isLineEnd(bytes_[size - 1]) &&
                !(size > 1 && bytes_[size - 2] == cr && bytes_[size - 1] == lf);
    return {end.line, end.column, lone};
}

DefinitionReader::Place DefinitionReader::placeOf(int position) const {
    assert(position >= 1);
    Place place{1, 1};
    std::size_t before = std::min(static_cast<std::size_t>(position - 1), bytes_.size());
    for (std::size_t i = 0; i < before; ++i) {
        bool crLf = bytes_[i] == cr && i + 1 < bytes_.size() && bytes_[i + 1] == lf;
        if (isLineEnd(bytes_[i]) && !crLf) {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
    }
    // Positions past the bytes held (only the read beyond the limit) count on as columns.
    place.column += position - 1 - static_cast<int>(before);
    return place;
}
