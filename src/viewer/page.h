// The viewer's page: a header row with the first and the last byte shown, then 21 dump rows of
// 19 bytes, then blank rows where the file has ended. Rows 2 to 23 of the screen, drawn inside
// the page window of rows 2 to 24.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "viewer/dump_line.h"
#include "viewer/page_geometry.h"

class Console;
class InputFile;

// The hex page of the 80-column screen: 21 rows of 19 bytes.
inline constexpr PageGeometry hexPage{21, bytesPerLine(Screen::columns)};

// The header row of a page of a file of fileLength bytes: "Ending Byte = " stands in columns
// 40 to 53 while the first number fits before it; trailing blanks wipe out what a longer
// header of the same file left on the row.
std::string pageHeader(std::int64_t first, std::int64_t last, std::int64_t fileLength);

// Draws the page from pageStart (1 <= pageStart <= fileLength) and leaves the cursor at row 24,
// column 1. Its bytes are read before anything is written, so a failed read (FileError)
// leaves the screen as it was.
void drawPage(const InputFile& input, std::int64_t pageStart, std::int64_t fileLength, Console& console);

// Shows the page's bytes from offset `first` (0 for the page's first byte) on, `count` of them,
// in reverse video in both columns: in the hex column from the first digit of a row's first
// such byte to the last digit of its last. Bytes beyond the page's 399 are not shown.
void highlightPageBytes(Console& console, std::int64_t first, std::int64_t count);
