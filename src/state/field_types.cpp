// Finding a type keyword in the field type table, and a field's type as text.
#include "state/field_types.h"

#include <charconv>

int typeIndexOf(std::string_view word) {
    for (std::size_t i = 0; i < fieldTypeTable.size(); ++i) {
        if (fieldTypeTable[i].keyword == word) return static_cast<int>(i) + 1;
    }
    return 0;
}

void appendTypeText(std::string& out, const RecordField& field) {
    out.append(fieldTypeOf(field).keyword);
    if (field.typeIndex != stringTypeIndex) return;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, fieldSize(field)).ptr;
    out.append(" * ");
    out.append(digits, end);
}
