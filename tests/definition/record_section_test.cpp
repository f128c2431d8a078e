// RECORD sections: the fields and names each kind of line gives, and every fault with its
// place. Texts start with the RECORD line (line 1).
#include "definition/record_section.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "definition/definition_texts.h"

namespace {

// "type:size:nameIndex ... | NAME ...", or the verdict when the text is not accepted.
std::string layoutOf(std::string_view body) {
    DefinitionOutcome outcome = readText("RECORD\r\n" + std::string(body));
    std::string result = verdictOf(outcome);
    if (result != "accepted") return result;
    result.clear();
    for (const RecordField& field : outcome.state.recordLayout.entries) {
        // A nameIndex of 0 marks a field without a name; other values count fieldNames from 1. A
        // STRING * 20 field that has the second name reads "10:20:2".
        result += std::to_string(field.typeIndex) + ":" + std::to_string(field.size) + ":" +
                  std::to_string(field.nameIndex) + " ";
    }
    // The bar is written even without fields or names, so an empty section gives "|".
    result += "|";
    for (const std::string& name : outcome.state.recordLayout.fieldNames) result += " " + name;
    return result;
}

// A word is a type only when it matches whole, so INTEGERS is taken as a name. Repeated names are
// stored again: two fields called ID carry indexes 1 and 2. A name in front of END is stored
// though no field refers to it, so there can be more names than fields. A missing STRING length
// counts as 0.
TEST(RecordSection, FieldLines) {
    struct Case {
        std::string_view body;
        std::string_view expected;
    } cases[] = {
        {"END\r\n", "|"},
        {"DOUBLE\r\nEND\r\n", "9:8:0 |"},
        {"ID INTEGER\r\nNAME STRING * 20\r\nEND\r\n", "5:2:1 10:20:2 | ID NAME"},
        {"BINARY\r\nHEX\r\nSHORT\r\nUSHORT\r\nINTEGER\r\nUINTEGER\r\nLONG\r\nSINGLE\r\nDOUBLE\r\nEND\r\n",
         "1:1:0 2:1:0 3:1:0 4:1:0 5:2:0 6:2:0 7:4:0 8:4:0 9:8:0 |"},
        {"X STRING*20\r\nEND\r\n", "10:20:1 | X"},
        {"STRING * 0\r\nSTRING *\r\nEND\r\n", "10:0:0 10:0:0 |"},
        {"STRING * 00255\r\nEND\r\n", "10:255:0 |"},
        {"A STRING * 10\r\nB STRING * 20\r\nEND\r\n", "10:10:1 10:20:2 | A B"},
        {"INTEGERS INTEGER\r\nEND\r\n", "5:2:1 | INTEGERS"},
        {"ID INTEGER\r\nID LONG\r\nEND\r\n", "5:2:1 7:4:2 | ID ID"},
        {"id\tinteger\r\nend\r\n", "5:2:1 | ID"},
        {"ID INTEGER\r\nNAME END\r\n", "5:2:1 | ID NAME"},  // END after a name closes the section
        {"\r\n  \t\r\n\tSHORT\t\r\n\r\n   END  \r\n", "3:1:0 |"},
        {"BINARY\nHEX\r\nEND\r\n", "1:1:0 2:1:0 |"},  // a lone LF between field lines
    };
    for (const Case& c : cases) EXPECT_EQ(layoutOf(c.body), c.expected) << testing::PrintToString(c.body);
}

// A name stops at a digit, so FIELD1 is read as FIELD and the fault is at column 6. A STRING
// length above the limit is placed at its first digit, column 10, however many digits follow. The
// form-feed literal is split before DOUBLE because the D would otherwise be read as part of the
// hex escape.
TEST(RecordSection, Faults) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"RECORD X\r\nEND\r\n", "1:8: line end expected after RECORD"},
        {"RECORDS\r\nEND\r\n", "1:7: line end expected after RECORD"},
        {"RECORT\r\nEND\r\n", "1:6: RECORD expected"},
        {"RECORD\r\nFIELD1 INTEGER\r\nEND\r\n", "2:6: type expected after the field name FIELD"},
        {"RECORD\r\nLONG INTEGER\r\nEND\r\n", "2:6: line end expected after LONG"},
        {"RECORD\r\nNAME\r\nEND\r\n", "2:5: type expected after the field name NAME"},
        {"RECORD\r\nNAME CHAR\r\nEND\r\n", "2:6: unknown type CHAR"},
        {"RECORD\r\n1 INTEGER\r\nEND\r\n", "2:1: field name or type expected"},
        {"RECORD\r\n  *\r\nEND\r\n", "2:3: field name or type expected"},
        {"RECORD\r\n\x0C" "DOUBLE\r\nEND\r\n", "2:1: control character 0x0C where a line should begin"},
        {"RECORD\r\nNAME STRING 20\r\nEND\r\n", "2:13: \"*\" expected after STRING"},
        {"RECORD\r\nSTRING * 256\r\nEND\r\n", "2:10: STRING length above 255"},
        {"RECORD\r\nSTRING * 99999999999999999999999\r\nEND\r\n", "2:10: STRING length above 255"},
        {"RECORD\r\nSTRING * 20X\r\nEND\r\n", "2:12: line end expected after the STRING length"},
        {"RECORD\r\nEND X\r\n", "2:5: line end expected after END"},
        {"RECORD\r\nDOUBLE\r\n", "3:1: end of file inside RECORD section"},
        {"RECORD\r\nEND", "2:4: end of file inside RECORD section"},
        {"RECORD\r\nEND\r", "3:1: end of file inside RECORD section (the last line does not end in CR LF)"},
    };
    for (const Case& c : cases) EXPECT_EQ(verdict(c.text), c.expected) << testing::PrintToString(c.text);
}

// The layout holds 256 fields; a 257th field, or a 257th name on the END line, is a fault
// placed at the start of its line.
TEST(RecordSection, Capacity) {
    // The same name may come again, so one repeated line fills fields and names at once. These
    // lines are numbered 2 to 257, which puts the extra line of the later checks at 258, and its
    // two blanks put the first word at column 3.
    std::string full = "RECORD\r\n" + repeated("  F DOUBLE\r\n", 256);
    DefinitionOutcome outcome = readText(full + "END\r\n");
    ASSERT_EQ(verdictOf(outcome), "accepted");
    EXPECT_EQ(outcome.state.recordLayout.entryCount(), 256);
    EXPECT_EQ(outcome.state.recordLayout.fieldCount(), 256);

    // A field without a name runs into the limit on fields alone.
    EXPECT_EQ(verdict(full + "  DOUBLE\r\nEND\r\n"), "258:3: more than 256 fields");
    // X END adds a name but no field, so here the limit on names is the one that is hit.
    EXPECT_EQ(verdict(full + "  X END\r\n"), "258:3: more than 256 field names");
}

// Indexes count from 1, and 0 means that the word is not in the table. END has an index as well,
// one past STRING. INTEGERS and INT rule out a match by prefix in either direction.
TEST(FieldTypeTable, WholeWordsOnly) {
    EXPECT_EQ(typeIndexOf("BINARY"), 1);
    EXPECT_EQ(typeIndexOf("STRING"), 10);
    EXPECT_EQ(typeIndexOf("END"), 11);
    EXPECT_EQ(typeIndexOf("INTEGERS"), 0);
    EXPECT_EQ(typeIndexOf("INT"), 0);
    EXPECT_EQ(typeIndexOf(""), 0);
}

}  // namespace
