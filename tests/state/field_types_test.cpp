// The field type table's named indices and a field's size, width and type text.
#include "state/field_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the field type table and the functions that read it, mostly with small case tables run
// through a loop. The named type indices count from 1 while the table counts from 0, so each
// lookup in the table subtracts one. The later cases pass a RecordField, made of a type index and
// a size, through fieldSize, fieldWidth and appendTypeText, where the size matters only for
// STRING.
TEST(FieldTypes, NamedIndicesFindTheirKeywords) {
    const struct {
        int typeIndex;
        const char* keyword;
    } cases[] = {
        {binaryTypeIndex, "BINARY"}, {hexTypeIndex, "HEX"},         {shortTypeIndex, "SHORT"},
        {ushortTypeIndex, "USHORT"}, {integerTypeIndex, "INTEGER"}, {uintegerTypeIndex, "UINTEGER"},
        {longTypeIndex, "LONG"},     {singleTypeIndex, "SINGLE"},   {doubleTypeIndex, "DOUBLE"},
        {stringTypeIndex, "STRING"}, {endTypeIndex, "END"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typeIndexOf(c.keyword), c.typeIndex) << c.keyword;
        EXPECT_EQ(fieldTypeTable[c.typeIndex - 1].keyword, c.keyword);
    }
}

// Only STRING's size and width come from the field line; the fixed types keep the table's
// whatever size a field claims.
TEST(FieldTypes, SizeAndWidth) {
    // An INTEGER claiming 9 still has size 2 and width 6, while a STRING claiming -3 gets 0 for
    // both.
    const struct {
        RecordField field;
        int size, width;
    } cases[] = {
        {{stringTypeIndex, 20}, 20, 20}, {{stringTypeIndex, 0}, 0, 0},  {{stringTypeIndex, -3}, 0, 0},
        {{integerTypeIndex, 2}, 2, 6},   {{integerTypeIndex, 9}, 2, 6}, {{doubleTypeIndex, 0}, 8, 24},
        {{binaryTypeIndex, 1}, 1, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldSize(c.field), c.size) << c.field.typeIndex << " " << c.field.size;
        EXPECT_EQ(fieldWidth(c.field), c.width) << c.field.typeIndex << " " << c.field.size;
    }
}

TEST(FieldTypes, OnlyStringIsText) {
    // The loop relies on the type indices being consecutive with END after the field types; END
    // itself is left out.
    for (int type = binaryTypeIndex; type < endTypeIndex; ++type) {
        EXPECT_EQ(fieldTypeTable[type - 1].numeric, type != stringTypeIndex) << fieldTypeTable[type - 1].keyword;
    }
}

TEST(FieldTypes, TypeTextAsTheSingleRecordViewShowsIt) {
    const struct {
        RecordField field;
        const char* text;
    } cases[] = {
        {{integerTypeIndex, 2}, "INTEGER"},       {{binaryTypeIndex, 1}, "BINARY"},
        {{doubleTypeIndex, 8}, "DOUBLE"},         {{stringTypeIndex, 20}, "STRING * 20"},
        {{stringTypeIndex, 0}, "STRING * 0"},     {{stringTypeIndex, 255}, "STRING * 255"},
    };
    for (const auto& c : cases) {
        // The text starts out non-empty, so a function that overwrote it instead of appending
        // would fail.
        std::string out = "> ";
        appendTypeText(out, c.field);
        EXPECT_EQ(out, std::string("> ") + c.text);
    }
}

}  // namespace
