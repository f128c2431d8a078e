// The paging rules in a view's units.
#include "viewer/page_geometry.h"

#include <cassert>

#include "console/keys.h"

std::optional<std::int64_t> pageStartAfterKey(const PageGeometry& page, unsigned char scanCode,
                                              std::int64_t pageStart, std::int64_t unitCount) {
    assert(1 <= pageStart && pageStart <= unitCount);
    const std::int64_t pageUnits = page.pageUnits();
    std::int64_t moved = pageStart;
    switch (scanCode) {
    case scan::home: moved = 1; break;
    case scan::up: moved = pageStart - page.unitsPerRow; break;
    case scan::pageUp: moved = pageStart - pageUnits; break;
    // With 1000 units and a page of 399 this gives 602, so units 602 to 1000 fill the page
    // exactly.
    case scan::end: moved = unitCount - (pageUnits - 1); break;
    case scan::down:
        if (pageStart >= unitCount - pageUnits) return std::nullopt;
        moved = pageStart + page.unitsPerRow;
        break;
    case scan::pageDown:
        // A step past the end is taken back: the page stays (and no sum can overflow).
        if (pageStart > unitCount - pageUnits) return std::nullopt;
        moved = pageStart + pageUnits;
        break;
    default: return std::nullopt;
    }
    // Up and PgUp near the start, and End when the units do not fill a page, land below 1. A start
    // equal to pageStart is still returned: Home at unit 1 gives 1, not nullopt.
    if (moved < 1) moved = 1;
    return moved;
}

std::int64_t pageStartForJump(const PageGeometry& page, std::int64_t position, std::int64_t unitCount) {
    // Only a position past the end is pulled back to a full page: of 1000 units, 1000 itself stays
    // the start and shows alone.
    if (position > unitCount) position = unitCount - (page.pageUnits() - 1);
    return position < 1 ? 1 : position;
}
