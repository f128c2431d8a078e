// The reader's lexical operations over small byte texts: delivery of every byte, upper-casing,
// the end of the file, the size limit and the places the diagnostics name.
#include "definition/definition_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "definition/definition_texts.h"

namespace {

std::span<const unsigned char> bytesOf(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(DefinitionReader, DeliversEveryByteUpperCasedThenTheEnd) {
    std::string_view text = "aB\xE9{z`@";
    DefinitionReader reader(bytesOf(text));
    EXPECT_EQ(reader.currentChar(), 0);
    EXPECT_EQ(reader.readPosition(), 0);
    std::string seen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        reader.readChar();
        seen += static_cast<char>(reader.currentChar());
    }
    EXPECT_EQ(seen, "AB\xE9{Z`@");  // only a to z change
    EXPECT_EQ(reader.readPosition(), 7);
    try {
        reader.readChar();
        FAIL() << "no end after the last byte";
    } catch (const EndOfDefinition& end) {
        EXPECT_EQ(end.line, 1);
        EXPECT_EQ(end.column, 8);
        EXPECT_FALSE(end.afterLoneLineEnd);
    }
}

TEST(DefinitionReader, AnEmptyTextEndsAtTheFirstRead) {
    DefinitionReader reader(bytesOf(""));
    EXPECT_THROW(reader.readChar(), EndOfDefinition);
}

// A LF ends a line, a CR ends one only when no LF follows it.
TEST(DefinitionReader, PlacesCountLinesByLfOrLoneCr) {
    struct Case {
        std::string_view text;
        int position, line, column;
    } cases[] = {
        {"AB\r\nC", 3, 1, 3},  // the CR of CR LF is the last column but one
        {"AB\r\nC", 4, 1, 4},  // and the LF the last
        {"AB\r\nC", 5, 2, 1},
        {"A\rB", 3, 2, 1},
        {"A\nB", 3, 2, 1},
        {"A\n\rB", 4, 3, 1},
        {"A\r\r\nB", 5, 3, 1},
        {"\tX", 2, 1, 2},  // a tab is one column
        {"AB\r", 4, 2, 1},  // the end after a lone CR
    };
    for (const Case& c : cases) {
        DefinitionReader reader(bytesOf(c.text));
        auto place = reader.placeOf(c.position);
        EXPECT_EQ(place.line, c.line) << c.position << " in " << testing::PrintToString(c.text);
        EXPECT_EQ(place.column, c.column) << c.position << " in " << testing::PrintToString(c.text);
    }
}

TEST(DefinitionReader, ExpectLineEndConsumesExactlyOneLineEndCharacter) {
    DefinitionReader crLf(bytesOf("A \t\r\nB"));
    crLf.readChar();
    crLf.readChar();
    crLf.expectLineEnd("line end expected");
    EXPECT_EQ(crLf.currentChar(), '\n');

    DefinitionReader lfOnly(bytesOf(" \nB"));
    lfOnly.readChar();
    lfOnly.expectLineEnd("line end expected");
    EXPECT_EQ(lfOnly.currentChar(), 'B');
}

TEST(DefinitionReader, SkipEmptyLinesStopsAtTheFirstVisibleCharacter) {
    struct Case {
        std::string_view text;
        std::string expected;  // the character reached, or the fault
    } cases[] = {
        {"\r\n \t\r\n\t X", "X"},
        {"\n\n\r\r\xE9", "\xE9"},
        {"\r\n\x0C", "2:1: control character 0x0C where a line should begin"},
        {std::string_view("\r\n  \0", 5), "2:3: control character 0x00 where a line should begin"},
        {"\x1A", "1:1: control character 0x1A where a line should begin"},
    };
    for (const Case& c : cases) {
        DefinitionReader reader(bytesOf(c.text));
        std::string outcome;
        try {
            reader.readChar();
            reader.skipEmptyLines();
            outcome = std::string(1, static_cast<char>(reader.currentChar()));
        } catch (const DefinitionFileError& fault) {
            outcome = std::to_string(fault.line()) + ":" + std::to_string(fault.column()) + ": " + fault.what();
        }
        EXPECT_EQ(outcome, c.expected) << testing::PrintToString(c.text);
    }
}

TEST(DefinitionReader, NextDigitGivesTheDigitValuePlusOne) {
    DefinitionReader reader(bytesOf("0fG"));
    EXPECT_EQ(reader.nextDigit("0123456789ABCDEF"), 1);
    EXPECT_EQ(reader.nextDigit("0123456789ABCDEF"), 16);  // upper-cased before the look-up
    EXPECT_EQ(reader.nextDigit("0123456789ABCDEF"), 0);
}

TEST(DefinitionReader, WordsAndFileNamesEndWhereTheirCharactersEnd) {
    DefinitionReader reader(bytesOf("ab1 \"C:\\x\xE9\"\t\r\n"));
    reader.readChar();
    EXPECT_EQ(reader.readWord(), "AB");
    EXPECT_EQ(reader.currentChar(), '1');
    EXPECT_EQ(reader.readWord(), "");
    reader.readChar();
    reader.readChar();
    EXPECT_EQ(reader.readFileName("INFILE"), "\"C:\\X\xE9\"");
    EXPECT_EQ(reader.currentChar(), '\n');
}

// The position is 16-bit: a read beyond 32,767 fails instead of finding the end, so the
// largest file is 32,766 bytes. A fault found earlier still wins.
TEST(DefinitionReader, SizeLimit) {
    std::string statement = "INFILE = A.BIN\r\n";
    auto padded = [&](std::size_t size) { return statement + std::string(size - statement.size(), ' '); };

    DefinitionOutcome largest = readText(padded(32766));
    EXPECT_EQ(verdictOf(largest), "accepted");
    EXPECT_EQ(largest.state.defInName, "A.BIN");

    EXPECT_EQ(verdict(padded(32767)), "2:32752: 32767 bytes is over the limit of 32766");
    EXPECT_EQ(verdict(std::string(40000, ' ')), "1:32768: 40000 bytes is over the limit of 32766");
    EXPECT_EQ(verdict("X" + std::string(40000, ' ')),
              "1:1: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected");
}

}  // namespace
