// drawPage: one read of the page's bytes, the header row, the dump rows and the blank rows.
#include "viewer/page.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>

#include "console/console.h"
#include "console/screen.h"
#include "startup/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/dump_line.h"

static_assert(rowBytes == bytesPerLine(Screen::columns));

namespace {
constexpr int headerRow = 2;
constexpr int firstDumpRow = 3;
constexpr int lastDumpRow = firstDumpRow + pageRows - 1;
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

void drawPage(RunState& state, Console& console) {
    assert(state.files.input && 1 <= state.pageStart && state.pageStart <= state.fileLength);
    const std::int64_t count = std::min(pageBytes, state.fileLength - state.pageStart + 1);
    std::array<unsigned char, pageBytes> buffer;
    const auto shown = std::span(buffer).first(static_cast<std::size_t>(count));
    readInputBytes(*state.files.input, state.pageStart, shown);
    const FileBytes bytes{state.pageStart, shown};

    state.lineWidth = Screen::columns;
    state.linePos = state.pageStart;
    int firstBlankRow = 0;
    console.setCursor(headerRow, 1, false);
    console.writeLine(pageHeader(state.pageStart, state.pageStart + count - 1, state.fileLength));
    for (int row = firstDumpRow; row <= lastDumpRow; ++row) {
        buildLine(state, bytes);
        console.writeLine(state.lineText);
        state.linePos = state.lineLast + 1;
        if (state.linePos > state.fileLength) {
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
