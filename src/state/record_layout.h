// The record layout of a RECORD section: typed fields, each optionally named, in the order of
// their lines. The record view shows the input file as records of it.
#pragma once

#include <string>
#include <vector>

struct RecordField {
    int typeIndex = 0;  // 1 to 10, the index of the type in the field type table
    int size = 0;       // bytes, from the table or, for STRING, from the field line
    int nameIndex = 0;  // 1-based index into fieldNames, 0 for a field without a name
};

struct RecordLayout {
    static constexpr int capacity = 256;

    bool declared = false;                // a RECORD section was read (it may hold no field)
    std::vector<RecordField> entries;     // entryCount == entries.size()
    std::vector<std::string> fieldNames;  // fieldCount == fieldNames.size()
    int entryCount() const { return static_cast<int>(entries.size()); }
    int fieldCount() const { return static_cast<int>(fieldNames.size()); }
};
