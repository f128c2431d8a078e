// The model the value matcher is checked against: the field decoded by fieldValue (the record
// view's own decoder) and compared in long double, which holds every int64 and every double
// exactly; text trimmed and compared as std::string. Slow and plain on purpose.
#pragma once

#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "state/field_text.h"
#include "state/field_types.h"
#include "viewer/value_query.h"

static_assert(std::numeric_limits<long double>::digits >= 64, "the model needs a long double that holds int64");

template <class T>
bool referenceHolds(CompareOp op, const T& a, const T& b) {
    switch (op) {
    case CompareOp::equal: return a == b;
    case CompareOp::notEqual: return a != b;
    case CompareOp::less: return a < b;
    case CompareOp::lessEqual: return a <= b;
    case CompareOp::greater: return a > b;
    case CompareOp::greaterEqual: return a >= b;
    }
    return false;
}

inline std::string referenceTrimmed(std::string text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    return text;
}

inline bool referenceMatches(const ValueQuery& query, std::span<const unsigned char> record, bool mbf) {
    const auto size = static_cast<std::size_t>(fieldSize(query.type));
    const auto offset = static_cast<std::size_t>(query.offset);
    if (record.size() < offset + size) return false;
    const auto bytes = record.subspan(offset, size);
    if (query.type.typeIndex == stringTypeIndex) {
        // std::string compares its chars as unsigned char does (char_traits<char>::compare).
        const std::string field = referenceTrimmed(std::string(bytes.begin(), bytes.end()));
        return referenceHolds(query.op, field, std::get<std::string>(query.value));
    }
    const auto value = fieldValue(query.type, bytes, mbf);
    if (!value) return false;
    const long double field = std::holds_alternative<std::int64_t>(*value)
                                  ? static_cast<long double>(std::get<std::int64_t>(*value))
                                  : static_cast<long double>(std::get<double>(*value));
    const long double literal = std::holds_alternative<std::int64_t>(query.value)
                                    ? static_cast<long double>(std::get<std::int64_t>(query.value))
                                    : static_cast<long double>(std::get<double>(query.value));
    return referenceHolds(query.op, field, literal);
}
