// Byte order and the carrying insertion of the substitution table.
#include "state/substitution_table.h"

#include <algorithm>
#include <cassert>
#include <utility>

bool byteOrderLess(const ByteString& a, const ByteString& b) {
    // basic_string<unsigned char> compares with char_traits<unsigned char>: unsigned bytes,
    // and a proper prefix before the longer string.
    return a.compare(b) < 0;
}

void insertPair(SubstitutionTable& table, ByteString from, ByteString to) {
    assert(table.pairCount() < static_cast<int>(SubstitutionTable::capacity));
    for (int i = 0; i < table.pairCount(); ++i) {
        if (byteOrderLess(from, table.fromSeq[i])) {
            std::swap(table.fromSeq[i], from);
            std::swap(table.toSeq[i], to);
        }
    }
    table.fromSeq.push_back(std::move(from));
    table.toSeq.push_back(std::move(to));
    assert(table.toSeq.size() == table.fromSeq.size());
}
