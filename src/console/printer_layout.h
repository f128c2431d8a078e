// The printer's line layout: which bytes one printer operation sends and the column it leaves.
// Pure, so that an operation repeated after a failed send produces the same bytes.
#pragma once

#include <string>
#include <string_view>

constexpr int unlimitedPrinterWidth = 255;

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
