// The one table of a record's field types: each type's keyword as a definition file writes
// it, its size in bytes, the width of its text on the screen and whether that text is a number
// (right-aligned) or text. The definition reader finds keywords in it; the record view and its
// decoders size and align their columns from it.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "state/record_layout.h"

struct FieldType {
    std::string_view keyword;
    int size;      // bytes; STRING's comes from the field line and END has none
    int width;     // characters of the longest text of a value; STRING's is its size
    bool numeric;  // a number, right-aligned in a column; STRING's bytes are text
};

// 1-based in the file's terms: the type index of fieldTypeTable[i] is i + 1. END closes the
// RECORD section and is no field's type.
inline constexpr std::array<FieldType, 11> fieldTypeTable{{
    {"BINARY", 1, 8, true},     // 8 binary digits, the high bit first
    {"HEX", 1, 2, true},        // 2 upper-case hex digits
    {"SHORT", 1, 4, true},      // signed 8-bit: -128
    {"USHORT", 1, 3, true},     // 255
    {"INTEGER", 2, 6, true},    // signed 16-bit: -32768
    {"UINTEGER", 2, 5, true},   // 65535
    {"LONG", 4, 11, true},      // signed 32-bit: -2147483648
    {"SINGLE", 4, 15, true},    // binary32, shortest digits: -1.17549435E-38
    {"DOUBLE", 8, 24, true},    // binary64, shortest digits: -2.2250738585072014E-308
    {"STRING", 0, 0, false},
    {"END", 0, 0, false},
}};
inline constexpr int binaryTypeIndex = 1;
inline constexpr int hexTypeIndex = 2;
inline constexpr int shortTypeIndex = 3;
inline constexpr int ushortTypeIndex = 4;
inline constexpr int integerTypeIndex = 5;
inline constexpr int uintegerTypeIndex = 6;
inline constexpr int longTypeIndex = 7;
inline constexpr int singleTypeIndex = 8;
inline constexpr int doubleTypeIndex = 9;
inline constexpr int stringTypeIndex = 10;
inline constexpr int endTypeIndex = 11;

// The type index of a whole word, 0 when it is no type keyword.
int typeIndexOf(std::string_view word);

// The type of a field, whose typeIndex is 1 to 10.
inline const FieldType& fieldTypeOf(const RecordField& field) { return fieldTypeTable[field.typeIndex - 1]; }

// A field's bytes: the table's for every type but STRING, whose size is the field's own.
inline int fieldSize(const RecordField& field) {
    return field.typeIndex == stringTypeIndex ? std::max(field.size, 0) : fieldTypeOf(field).size;
}

// The characters of a field's longest text: a STRING shows each of its bytes.
inline int fieldWidth(const RecordField& field) {
    return field.typeIndex == stringTypeIndex ? std::max(field.size, 0) : fieldTypeOf(field).width;
}

// Appends a field's type as the single-record view names it: "INTEGER", "STRING * 20".
void appendTypeText(std::string& out, const RecordField& field);
