// The invariants every substitution table and record layout keeps, checked by the fuzz
// targets after each successful reading or insertion; a broken one aborts with its reason.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>

#include "state/record_layout.h"
#include "state/substitution_table.h"

// The checks pass each condition to require, and the first that fails prints its reason to stderr
// and aborts the process, which a fuzzer records as a crash. Unlike assert, this does not depend
// on NDEBUG.
[[noreturn]] inline void invariantBroken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) invariantBroken(what);
}

inline void checkTable(const SubstitutionTable& table) {
    require(table.pairCount() <= static_cast<int>(SubstitutionTable::capacity), "more than 512 pairs");
    // Must come before the loop, which reads both lists at the same index.
    require(table.toSeq.size() == table.fromSeq.size(), "toSeq and fromSeq differ in length");
    for (int i = 0; i < table.pairCount(); ++i) {
        const ByteString& from = table.fromSeq[i];
        require(!from.empty() && from.size() <= SubstitutionTable::longestSequence, "from-sequence length out of range");
        require(table.toSeq[i].size() <= SubstitutionTable::longestSequence, "to-sequence length out of range");
        // Comparing neighbours is enough to prove the whole order. Equal from-sequences may stand
        // together: "ab" after "ab" passes, "a" after "b" fails.
        if (i > 0) require(!byteOrderLess(from, table.fromSeq[i - 1]), "pairs out of ascending byte order");
    }
}

inline void checkLayout(const RecordLayout& layout) {
    require(layout.entryCount() <= RecordLayout::capacity, "more than 256 fields");
    require(layout.fieldCount() <= RecordLayout::capacity, "more than 256 field names");
    for (const RecordField& field : layout.entries) {
        require(field.typeIndex >= 1 && field.typeIndex <= 10, "field type index out of range");
        require(field.size >= 0, "negative field size");
        // Both ends are allowed: with three names, 0 to 3 pass and 4 fails.
        require(field.nameIndex >= 0 && field.nameIndex <= layout.fieldCount(), "field name index out of range");
    }
}
