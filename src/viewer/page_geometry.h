// A view's page as a value: the rows it shows and the units (bytes, records) a row holds. The
// paging keys and G move every view by the same rules, counted in its units: a page never
// starts before unit 1, End shows the last full page, PgDn and Down never move the last unit
// off the page.
#pragma once

#include <cstdint>
#include <optional>

struct PageGeometry {
    int rows = 1;
    std::int64_t unitsPerRow = 1;
    constexpr std::int64_t pageUnits() const { return rows * unitsPerRow; }
};

// The page start after Home, End, PgUp, PgDn, Up or Down on a page from pageStart
// (1 <= pageStart <= unitCount); nothing when the key does not move it.
std::optional<std::int64_t> pageStartAfterKey(const PageGeometry& page, unsigned char scanCode,
                                              std::int64_t pageStart, std::int64_t unitCount);
// The page start of G to a unit: that unit, or the last full page when it lies past the end,
// and never before unit 1.
std::int64_t pageStartForJump(const PageGeometry& page, std::int64_t position, std::int64_t unitCount);
