// The printer rules: carriage return and line feed at line ends, form feeds and other control
// bytes passed without moving the column.
#include "console/printer_layout.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr std::string_view lineEnd = "\r\n";

}  // namespace

PrinterLayout layoutPrinterText(int width, int column, std::string_view text) {
    assert(width >= 1 && width <= unlimitedPrinterWidth);
    const auto printable = [](char c) { return static_cast<unsigned char>(c) >= 32; };
    PrinterLayout out;
    out.column = column;
    if (width == unlimitedPrinterWidth) {
        out.bytes.reserve(text.size() + 2);
        out.bytes = text;
        const auto count = std::count_if(text.begin(), text.end(), printable);
        if (out.column < printerColumnCeiling) out.column = static_cast<int>(std::min<long long>(printerColumnCeiling, out.column + count));
        return out;
    }
    out.bytes.reserve(text.size() + 2 * (text.size() / static_cast<std::size_t>(width) + 2));
    if (column != 0 && static_cast<long long>(text.size()) > width - column) {
        out.bytes += lineEnd;
        out.column = 0;
    }
    // Runs up to the printable byte that brings the column to the width, each followed by a
    // line end; the column is below the width at the start of each run.
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = from;
        while (to < text.size() && out.column < width) {
            if (printable(text[to])) ++out.column;
            ++to;
        }
        out.bytes.append(text, from, to - from);
        if (out.column == width) {
            out.bytes += lineEnd;
            out.column = 0;
        }
        from = to;
    }
    return out;
}

PrinterLayout layoutPrinterLine(int width, int column, std::string_view text) {
    PrinterLayout out = layoutPrinterText(width, column, text);
    out.bytes += lineEnd;
    out.column = 0;
    return out;
}
