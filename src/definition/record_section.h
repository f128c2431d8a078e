// readRecordSection: the field lines of a RECORD section into a RecordLayout, and the fixed
// FieldTypeTable of the type keywords with their indices and sizes.
#pragma once

#include <array>
#include <string_view>

#include "state/record_layout.h"

class DefinitionReader;

struct FieldType {
    std::string_view keyword;
    int size;  // bytes; STRING's comes from the field line and END has none
};

// 1-based in the file's terms: the type index of fieldTypeTable[i] is i + 1.
inline constexpr std::array<FieldType, 11> fieldTypeTable{{
    {"BINARY", 1},
    {"HEX", 1},
    {"SHORT", 1},
    {"USHORT", 1},
    {"INTEGER", 2},
    {"UINTEGER", 2},
    {"LONG", 4},
    {"SINGLE", 4},
    {"DOUBLE", 8},
    {"STRING", 0},
    {"END", 0},
}};
inline constexpr int stringTypeIndex = 10;
inline constexpr int endTypeIndex = 11;

// The type index of a whole word, 0 when it is no type keyword.
int typeIndexOf(std::string_view word);

// Called with currentChar on the "R" of RECORD; returns with currentChar after the CR or LF
// that ends the END line. Throws DefinitionFileError at the first fault, including a 257th
// field or field name.
void readRecordSection(DefinitionReader& reader, RecordLayout& layout);
