// The model the pattern scans are checked against: the standard library's plain searches,
// giving offsets as the scans do (npos when there is no match).
#pragma once

#include <algorithm>
#include <cstddef>

#include "viewer/pattern_scanner.h"

inline std::size_t plainFirst(const ByteString& hay, const ByteString& pattern) {
    const auto it = std::search(hay.begin(), hay.end(), pattern.begin(), pattern.end());
    return it == hay.end() ? PatternScanner::npos : static_cast<std::size_t>(it - hay.begin());
}

inline std::size_t plainLast(const ByteString& hay, const ByteString& pattern) {
    const auto it = std::find_end(hay.begin(), hay.end(), pattern.begin(), pattern.end());
    return it == hay.end() ? PatternScanner::npos : static_cast<std::size_t>(it - hay.begin());
}
