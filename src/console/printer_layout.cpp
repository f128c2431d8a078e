// The printer rules: carriage return and line feed at line ends, form feeds and other control
// bytes passed without moving the column.
#include "console/printer_layout.h"

#include <cassert>

namespace {

constexpr std::string_view lineEnd = "\r\n";
// Without a width the column only needs to stay above any width set later.
constexpr int columnCeiling = 1 << 20;

}  // namespace

PrinterLayout layoutPrinterText(int width, int column, std::string_view text) {
    assert(width >= 1 && width <= unlimitedPrinterWidth);
    const bool limited = width != unlimitedPrinterWidth;
    PrinterLayout out;
    out.bytes.reserve(text.size() + 2);
    out.column = column;
    if (limited && column != 0 && static_cast<long long>(text.size()) > width - column) {
        out.bytes += lineEnd;
        out.column = 0;
    }
    for (unsigned char c : text) {
        out.bytes += static_cast<char>(c);
        if (c < 32) continue;
        if (out.column < columnCeiling) ++out.column;
        if (limited && out.column == width) {
            out.bytes += lineEnd;
            out.column = 0;
        }
    }
    return out;
}

PrinterLayout layoutPrinterLine(int width, int column, std::string_view text) {
    PrinterLayout out = layoutPrinterText(width, column, text);
    out.bytes += lineEnd;
    out.column = 0;
    return out;
}
