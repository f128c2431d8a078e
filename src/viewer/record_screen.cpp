// The record view's rows: column widths and headings made once per layout, cells decoded into
// one reused string, the row itself written in place.
#include "viewer/record_screen.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <string_view>

#include "console/console.h"
#include "console/screen.h"
#include "viewer/dump_line.h"

namespace {

constexpr std::size_t rowWidth = Screen::columns;
constexpr int firstTextColumn = 2;  // column 1 holds "<", column 80 ">"
constexpr int lastTextColumn = Screen::columns - 1;
constexpr int textColumns = lastTextColumn - firstTextColumn + 1;

// Writes text into the row from the 1-based column on, as far as the row goes.
void place(std::string& row, int column, std::string_view text) {
    const auto at = static_cast<std::size_t>(column - 1);
    if (at >= row.size()) return;
    row.replace(at, std::min(text.size(), row.size() - at), text.substr(0, row.size() - at));
}

// Text in a cell of `width` columns from the 1-based column: right-aligned or left-aligned,
// cut with "~" last when it is longer.
void placeCell(std::string& row, int column, int width, std::string_view text, bool right) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w) {
        if (w == 0) return;
        place(row, column, text.substr(0, w - 1));
        place(row, column + width - 1, "~");
        return;
    }
    place(row, right ? column + width - static_cast<int>(text.size()) : column, text);
}

// The status text of row 2's end: "MBF", "HEX" or both.
std::string modeText(FieldTextOptions options) {
    std::string text;
    if (options.mbf) text = "MBF";
    if (options.rawHex) text += text.empty() ? "HEX" : " HEX";
    return text;
}

// A row 2 of `left`, then `right` at column 40 (or one blank after left when it is longer), the
// mode at the row's end; cut at column 80 where nothing else gives way.
std::string headerRow(const std::string& left, const std::string& right, FieldTextOptions options) {
    std::string row = left + std::string(left.size() < 39 ? 39 - left.size() : 1, ' ') + right;
    const std::string mode = modeText(options);
    if (!mode.empty()) {
        const std::size_t at = rowWidth - mode.size();
        row.resize(std::max(row.size(), at), ' ');
        if (row.size() > at) row.resize(at);
        row += mode;
    }
    row.resize(rowWidth, ' ');
    return row;
}

bool isText(const RecordField& field, FieldTextOptions options) {
    return options.rawHex || !fieldTypeOf(field).numeric;
}

// The cell text of a field's bytes as the screen shows it; false when there is nothing to show
// (a field wholly past the end, or a number cut by it: `cut` then tells which).
bool cellText(std::string& out, const RecordField& field, std::span<const unsigned char> bytes,
              FieldTextOptions options, bool& cut) {
    out.clear();
    cut = false;
    if (bytes.empty() && fieldSize(field) > 0) return false;
    const FieldStatus status = appendFieldText(out, field, bytes, options);
    if (status == FieldStatus::cut && !isText(field, options)) {
        cut = true;
        return false;
    }
    if (!options.rawHex && field.typeIndex == stringTypeIndex) {
        for (char& c : out) c = shownChar(static_cast<unsigned char>(c), DumpMedium::screen);
    }
    return true;
}

}  // namespace

RecordFormat::RecordFormat(const RecordLayout& layout) : layout_(layout) {
    offsets_.reserve(layout.entries.size());
    for (const RecordField& field : layout.entries) {
        offsets_.push_back(static_cast<int>(recordSize_));
        recordSize_ += fieldSize(field);
    }
}

int RecordFormat::fieldAt(int offset) const {
    assert(offset >= 0 && offset < recordSize_);
    // The last field that begins at or before it: fields of size 0 share their offset with the
    // next field, which comes after them.
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
    return static_cast<int>(it - offsets_.begin()) - 1;
}

std::string RecordFormat::name(int index) const {
    const int nameIndex = field(index).nameIndex;
    if (nameIndex > 0) return layout_.fieldNames[static_cast<std::size_t>(nameIndex - 1)];
    char text[8] = {'#'};
    char* end = std::to_chars(text + 1, text + sizeof text, index + 1).ptr;
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::span<const unsigned char> RecordFormat::bytesOf(int index, std::span<const unsigned char> record) const {
    const auto offset = static_cast<std::size_t>(offsetOf(index));
    if (offset >= record.size()) return {};
    return record.subspan(offset, std::min(static_cast<std::size_t>(fieldSize(field(index))), record.size() - offset));
}

std::string tableHeaderRow(std::int64_t first, std::int64_t last, std::int64_t count, FieldTextOptions options) {
    return headerRow("Starting Record = " + Console::formatNumber(first),
                     "Ending Record = " + Console::formatNumber(last) + "of " + Console::formatNumber(count), options);
}

std::string singleHeaderRow(std::int64_t record, std::int64_t count, std::int64_t firstByte, std::int64_t lastByte,
                            FieldTextOptions options) {
    std::string text = "Record = " + Console::formatNumber(record) + "of " + Console::formatNumber(count) +
                       "  Starting Byte = " + Console::formatNumber(firstByte) +
                       " Ending Byte = " + Console::formatNumber(lastByte);
    const std::string mode = modeText(options);
    if (mode.empty()) {
        text.resize(rowWidth, ' ');
        return text;
    }
    return headerRow(text, "", options);
}

RecordTable::RecordTable(const RecordFormat& format, std::int64_t recordCount, FieldTextOptions options)
    : format_(format), options_(options) {
    const int digits = static_cast<int>(std::to_string(recordCount).size());
    numberWidth_ = std::max(6, digits + 1);
    for (int i = 0; i < format.fieldCount(); ++i) {
        std::string heading = format.name(i);
        if (heading.size() > static_cast<std::size_t>(headingLength)) heading.resize(headingLength);
        const int width = std::max(fieldTextWidth(format.field(i), options), static_cast<int>(heading.size()));
        widths_.push_back(std::min(width, widestColumn));
        headings_.push_back(std::move(heading));
    }
}

int RecordTable::shownFrom(int first) const {
    int used = numberWidth_;
    int shown = 0;
    for (int i = first; i < format_.fieldCount(); ++i) {
        used += 1 + widths_[static_cast<std::size_t>(i)];
        if (used > textColumns) break;
        ++shown;
    }
    return shown;
}

int RecordTable::firstShowing(int first, int field) const {
    if (field < first) return field;
    while (field >= first + shownFrom(first)) ++first;
    return first;
}

std::pair<int, int> RecordTable::cellColumns(int first, int field) const {
    assert(field >= first && field < first + shownFrom(first));
    int column = firstTextColumn + numberWidth_;
    for (int i = first; i < field; ++i) column += 1 + widths_[static_cast<std::size_t>(i)];
    return {column + 1, column + widths_[static_cast<std::size_t>(field)]};
}

std::string RecordTable::headingRow(int first) const {
    std::string row(rowWidth, ' ');
    if (first > 0) row[0] = '<';
    placeCell(row, firstTextColumn, numberWidth_, "Record", true);
    const int shown = shownFrom(first);
    for (int i = first; i < first + shown; ++i) {
        const auto [from, to] = cellColumns(first, i);
        placeCell(row, from, to - from + 1, headings_[static_cast<std::size_t>(i)], !isText(format_.field(i), options_));
    }
    if (first + shown < format_.fieldCount()) row[rowWidth - 1] = '>';
    return row;
}

void RecordTable::recordRow(std::string& row, std::int64_t number, std::span<const unsigned char> bytes, int first) const {
    row.assign(rowWidth, ' ');
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    placeCell(row, firstTextColumn, numberWidth_ - 1, std::string_view(digits, static_cast<std::size_t>(end - digits)), true);
    if (static_cast<std::int64_t>(bytes.size()) < format_.recordSize()) row[static_cast<std::size_t>(numberWidth_)] = '*';
    const int shown = shownFrom(first);
    for (int i = first; i < first + shown; ++i) {
        bool cut = false;
        const RecordField& field = format_.field(i);
        if (!cellText(cell_, field, format_.bytesOf(i, bytes), options_, cut)) continue;
        const auto [from, to] = cellColumns(first, i);
        placeCell(row, from, to - from + 1, cell_, !isText(field, options_));
    }
}

std::string SingleRecord::headingRow() {
    std::string row(rowWidth, ' ');
    place(row, 2, "  #");
    place(row, 6, "Name");
    place(row, 23, "Type");
    place(row, 36, "Offset");
    place(row, valueColumn, "Value");
    return row;
}

void SingleRecord::lines(std::span<const unsigned char> record, std::vector<std::string>& lines,
                         std::vector<int>& fieldOfLine) const {
    lines.clear();
    fieldOfLine.clear();
    std::string value;
    std::string type;
    for (int i = 0; i < format_.fieldCount(); ++i) {
        const RecordField& field = format_.field(i);
        std::string row(rowWidth, ' ');
        const std::string number = std::to_string(i + 1);
        placeCell(row, 2, 3, number, true);
        std::string name = format_.name(i);
        if (name.size() > 16) name.resize(16);
        place(row, 6, name);
        type.clear();
        appendTypeText(type, field);
        place(row, 23, type);
        placeCell(row, 36, 6, std::to_string(format_.offsetOf(i) + 1), true);
        bool cut = false;
        if (!cellText(value, field, format_.bytesOf(i, record), options_, cut) && cut) value = "(cut)";
        // A long value wraps onto lines of its own, the other columns blank there; hex pairs are
        // never split.
        const std::size_t wrap = options_.rawHex ? valueWidth / 3 * 3 : valueWidth;
        std::size_t at = 0;
        do {
            place(row, valueColumn, std::string_view(value).substr(at, wrap));
            lines.push_back(std::move(row));
            fieldOfLine.push_back(i);
            row.assign(rowWidth, ' ');
            at += wrap;
        } while (at < value.size());
    }
}

std::pair<std::string, std::string> inspectorRows(std::span<const unsigned char> bytes) {
    struct Shown {
        const char* name;
        int typeIndex;
    };
    static constexpr Shown integers[] = {{"INTEGER", integerTypeIndex}, {"UINTEGER", uintegerTypeIndex},
                                         {"LONG", longTypeIndex},       {"SHORT", shortTypeIndex},
                                         {"USHORT", ushortTypeIndex}};
    static constexpr Shown floats[] = {{"SINGLE", singleTypeIndex}, {"DOUBLE", doubleTypeIndex}};
    const auto row = [&](std::span<const Shown> types) {
        std::string text;
        std::string value;
        for (const Shown& shown : types) {
            RecordField field{shown.typeIndex, fieldTypeTable[static_cast<std::size_t>(shown.typeIndex - 1)].size, 0};
            value.clear();
            if (appendFieldText(value, field, bytes) == FieldStatus::cut) value.assign(1, '-');
            if (!text.empty()) text += "  ";
            text += shown.name;
            text += ' ';
            text += value;
        }
        return text;
    };
    return {row(integers), row(floats)};
}
