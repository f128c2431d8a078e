// The invariants every substitution table and record layout keeps, checked by the fuzz
// targets after each successful reading or insertion; a broken one aborts with its reason.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>

#include "state/record_layout.h"
#include "state/substitution_table.h"

[[noreturn]] inline void invariantBroken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) invariantBroken(what);
}

// `complete`: the reading ended cleanly. A fault on a PARSE line may leave the flag of that
// line's first byte set without its pair (the table is then never used), so only a complete
// table has startsSequence exactly the set of first bytes.
inline void checkTable(const SubstitutionTable& table, bool complete = true) {
    require(table.pairCount >= 0, "pairCount is negative");
    require(table.pairCount <= static_cast<int>(SubstitutionTable::capacity), "more than 512 pairs");
    require(table.fromSeq.size() == static_cast<std::size_t>(table.pairCount), "fromSeq size differs from pairCount");
    require(table.toSeq.size() == static_cast<std::size_t>(table.pairCount), "toSeq size differs from pairCount");
    std::array<bool, 256> starts{};
    for (int i = 0; i < table.pairCount; ++i) {
        const ByteString& from = table.fromSeq[i];
        require(!from.empty() && from.size() <= SubstitutionTable::longestSequence, "from-sequence length out of range");
        require(table.toSeq[i].size() <= SubstitutionTable::longestSequence, "to-sequence length out of range");
        starts[from[0]] = true;
        if (i > 0) require(!byteOrderLess(from, table.fromSeq[i - 1]), "pairs out of ascending byte order");
    }
    for (std::size_t b = 0; b < starts.size(); ++b) {
        require(!starts[b] || table.startsSequence[b], "a first byte without its startsSequence flag");
        require(!complete || starts[b] == table.startsSequence[b], "startsSequence is not the set of first bytes");
    }
}

inline void checkLayout(const RecordLayout& layout) {
    require(layout.entryCount() <= RecordLayout::capacity, "more than 256 fields");
    require(layout.fieldCount() <= RecordLayout::capacity, "more than 256 field names");
    for (const RecordField& field : layout.entries) {
        require(field.typeIndex >= 1 && field.typeIndex <= 10, "field type index out of range");
        require(field.size >= 0, "negative field size");
        require(field.nameIndex >= 0 && field.nameIndex <= layout.fieldCount(), "field name index out of range");
    }
}
