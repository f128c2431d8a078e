// drawPage: one read of the page's bytes, the header row, the dump rows and the blank rows.
#include "viewer/page.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>

#include "console/console.h"
#include "state/files.h"
#include "viewer/byte_window.h"

namespace {
constexpr int headerRow = 2;
constexpr int firstDumpRow = 3;
constexpr int lastDumpRow = firstDumpRow + hexPage.rows - 1;
constexpr std::int64_t rowBytes = hexPage.unitsPerRow;
constexpr std::int64_t pageBytes = hexPage.pageUnits();
constexpr std::size_t endingColumn = 40;
constexpr std::size_t wipeBlanks = 10;

// The header without its trailing blanks, never wider than the row.
std::string headerText(std::int64_t first, std::int64_t last) {
    const std::string left = "Starting Byte = " + Console::formatNumber(first);
    const std::string right = "Ending Byte = " + Console::formatNumber(last);
    std::size_t gap = std::max(wipeBlanks, endingColumn - 1 - std::min(left.size(), endingColumn - 1));
    // Only numbers far beyond any real file make the row too long: the gap gives way, so the
    // header never spills onto the first dump row.
    const auto width = static_cast<std::size_t>(Screen::columns);
    while (left.size() + gap + right.size() > width && gap > 1) --gap;
    return left + std::string(gap, ' ') + right;
}

}  // namespace

std::string pageHeader(std::int64_t first, std::int64_t last, std::int64_t fileLength) {
    std::string header = headerText(first, last);
    // Ten blanks cover every shorter header while positions have at most 11 digits; beyond
    // that the blanks reach as far as the widest header of this file does.
    const std::size_t reach = std::max(header.size() + wipeBlanks, headerText(fileLength, fileLength).size());
    header.resize(std::min(reach, static_cast<std::size_t>(Screen::columns)), ' ');
    return header;
}

void drawPage(const InputFile& input, std::int64_t pageStart, std::int64_t fileLength, Console& console) {
    assert(1 <= pageStart && pageStart <= fileLength);
    const std::int64_t count = std::min(pageBytes, fileLength - pageStart + 1);
    std::array<unsigned char, pageBytes> buffer;
    const auto shown = std::span(buffer).first(static_cast<std::size_t>(count));
    readInputBytes(input, pageStart, shown);
    const FileBytes bytes{pageStart, shown};

    std::string line;
    int firstBlankRow = 0;
    console.setCursor(headerRow, 1, false);
    console.writeLine(pageHeader(pageStart, pageStart + count - 1, fileLength));
    std::int64_t linePos = pageStart;
    for (int row = firstDumpRow; row <= lastDumpRow; ++row) {
        const std::int64_t lineLast = lineLastFrom(linePos, static_cast<int>(rowBytes), fileLength);
        formatDumpLine(bytes.between(linePos, lineLast), Screen::columns, DumpMedium::screen, line);
        console.writeLine(line);
        linePos = lineLast + 1;
        if (linePos > fileLength) {
            firstBlankRow = row + 1;
            break;
        }
    }
    if (firstBlankRow != 0) {
        // The rows of the page shown before are overwritten, never cleared first.
        const std::string blankRow(Screen::columns, ' ');
        for (int row = firstBlankRow; row <= lastDumpRow; ++row) console.writeLine(blankRow);
    }
}

void highlightPageBytes(Console& console, std::int64_t first, std::int64_t count) {
    assert(first >= 0 && count >= 0);
    const std::int64_t end = std::min(first + count, pageBytes);
    // The character column starts after the 19 hex slots and two blanks.
    constexpr int characterColumn = 3 * static_cast<int>(rowBytes) + 3;
    for (std::int64_t at = first; at < end;) {
        const int row = firstDumpRow + static_cast<int>(at / rowBytes);
        const int slot = static_cast<int>(at % rowBytes);
        const int lastSlot = static_cast<int>(std::min<std::int64_t>(rowBytes - 1, slot + (end - at) - 1));
        console.highlightCells(row, 3 * slot + 2, 3 * lastSlot + 3);
        console.highlightCells(row, characterColumn + slot, characterColumn + lastSlot);
        at += lastSlot - slot + 1;
    }
}
