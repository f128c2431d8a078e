// The printer's line layout: which bytes one printer operation sends and the column it leaves.
// Pure, so that an operation repeated after a failed send produces the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr int unlimitedPrinterWidth = 255;
// Without a width the column only needs to stay above any width set later.
constexpr int printerColumnCeiling = 1 << 20;

struct PrinterLayout {
    std::string bytes;
    int column = 0;  // printable bytes since the last line end
};

// One printer item: a line end first when the text does not fit the rest of the line (unless
// the column is 0), the bytes unchanged, and a line end whenever a printable byte reaches the
// width. Width 255 never inserts a line end.
PrinterLayout layoutPrinterText(int width, int column, std::string_view text);

// The same item followed by its own line end.
PrinterLayout layoutPrinterLine(int width, int column, std::string_view text);

// Whether a line of `length` printable bytes (32 to 255) sent from the column ends with its
// own line end only: then layoutPrinterLine gives the text and a line end, and the column 0.
constexpr bool printerLineFits(int width, int column, std::size_t length) {
    return width == unlimitedPrinterWidth || static_cast<long long>(column) + static_cast<long long>(length) < width;
}
