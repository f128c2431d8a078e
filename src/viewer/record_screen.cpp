// The record view's rows: column widths and headings made once per layout, cells decoded into
// one reused string, the row itself written in place.
#include "viewer/record_screen.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/screen.h"
#include "state/number_text.h"
#include "viewer/dump_line.h"

namespace {

// Turns the bytes of records into fixed-width text rows. RecordFormat adds up field offsets from a
// layout; RecordTable and SingleRecord refer to it, copy the decoding options and work out widths
// or line starts when constructed, so layout and format must outlive them and changed options need
// new objects. Row calls start from blanks, decode a field through cellText unless RecordTable can
// write it directly, and place the text by 1-based column. The const row methods reuse mutable
// strings, so one object must not make two rows at the same time.
constexpr std::size_t rowWidth = Screen::columns;
constexpr int firstTextColumn = 2;  // column 1 holds "<", column 80 ">"
constexpr int lastTextColumn = Screen::columns - 1;
constexpr int textColumns = lastTextColumn - firstTextColumn + 1;

// Writes text into the row from the 1-based column on, as far as the row goes.
void place(std::span<char> row, int column, std::string_view text) {
    const auto at = static_cast<std::size_t>(column - 1);
    // A column past the row's end writes nothing, and the test keeps the subtraction below from
    // wrapping round.
    if (at >= row.size()) return;
    std::memcpy(row.data() + at, text.data(), std::min(text.size(), row.size() - at));
}

// Text in a cell of `width` columns from the 1-based column: right-aligned or left-aligned,
// cut with "~" last when it is longer.
void placeCell(std::span<char> row, int column, int width, std::string_view text, bool right) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w) {
        // A cell without columns has no room even for the mark, and w - 1 would wrap round.
        if (w == 0) return;
        // One column is kept for the mark: 50 characters in a 40-column cell give the first 39,
        // then "~".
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
    // A left part of 24 characters gets 15 blanks, so right starts at column 40; from 39
    // characters on it gets one blank and right moves along.
    std::string row = left + std::string(left.size() < 39 ? 39 - left.size() : 1, ' ') + right;
    const std::string mode = modeText(options);
    if (!mode.empty()) {
        const std::size_t at = rowWidth - mode.size();
        // Padding and then cutting to the mode's start makes the mode end at column 80 whatever
        // came before: "MBF HEX" has 7 characters, so the row is brought to 73 and the rest of
        // right is lost.
        row.resize(std::max(row.size(), at), ' ');
        if (row.size() > at) row.resize(at);
        row += mode;
    }
    row.resize(rowWidth, ' ');
    return row;
}

// Decides the alignment and whether a cut value may still be shown: raw hex counts as text even
// for a number.
bool isText(const RecordField& field, FieldTextOptions options) {
    return options.rawHex || !fieldTypeOf(field).numeric;
}

// The cell text of a field's bytes as the screen shows it; false when there is nothing to show
// (a field wholly past the end, or a number cut by it: `cut` then tells which).
bool cellText(std::string& out, const RecordField& field, std::span<const unsigned char> bytes,
              FieldTextOptions options, DumpMedium medium, bool& cut) {
    out.clear();
    cut = false;
    // A field of size 0 has no bytes even inside the record, so it goes on to the decoder instead
    // of counting as past the end.
    if (bytes.empty() && fieldSize(field) > 0) return false;
    const FieldStatus status = appendFieldText(out, field, bytes, options);
    if (status == FieldStatus::cut && !isText(field, options)) {
        cut = true;
        return false;
    }
    if (!options.rawHex && field.typeIndex == stringTypeIndex) {
        // Converts in place, with out as both source and target, which relies on one character
        // written for each byte.
        showChars(std::span(reinterpret_cast<const unsigned char*>(out.data()), out.size()), medium, out.data());
    }
    return true;
}

}  // namespace

RecordFormat::RecordFormat(const RecordLayout& layout) : layout_(layout) {
    offsets_.reserve(layout.entries.size());
    for (const RecordField& field : layout.entries) {
        // The offset is taken before the size is added: sizes 4, 0 and 2 give offsets 0, 4 and 4
        // and a record size of 6.
        offsets_.push_back(static_cast<int>(recordSize_));
        recordSize_ += fieldSize(field);
    }
}

int RecordFormat::fieldAt(int offset) const {
    assert(offset >= 0 && offset < recordSize_);
    // The last field that begins at or before it: fields of size 0 share their offset with the
    // next field, which comes after them.
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
    // With offsets 0, 4, 4 and offset 4 the search stops at index 3, so the result is field 2, the
    // one that holds the byte.
    return static_cast<int>(it - offsets_.begin()) - 1;
}

std::string RecordFormat::name(int index) const {
    const int nameIndex = field(index).nameIndex;
    // nameIndex counts from 1, and 0 or less means no name: index 4 then gives "#5".
    if (nameIndex > 0) return layout_.fieldNames[static_cast<std::size_t>(nameIndex - 1)];
    char text[8] = {'#'};
    char* end = std::to_chars(text + 1, text + sizeof text, index + 1).ptr;
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::span<const unsigned char> RecordFormat::bytesOf(int index, std::span<const unsigned char> record) const {
    const auto offset = static_cast<std::size_t>(offsetOf(index));
    if (offset >= record.size()) return {};
    // A partial record can end inside the field: 12 bytes and a field of 4 at offset 10 give a
    // span of 2.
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
    // With an empty right part the mode takes its columns from the text: under "MBF HEX" the first
    // 73 stay.
    return headerRow(text, "", options);
}

RecordTable::RecordTable(const RecordFormat& format, std::int64_t recordCount, FieldTextOptions options,
                         DumpMedium medium)
    : format_(format), options_(options), medium_(medium) {
    const int digits = static_cast<int>(std::to_string(recordCount).size());
    // Room for the digits of the highest record number and a "*", but at least the six letters of
    // "Record": 1234567 records need 8 columns, 50 records get 6.
    numberWidth_ = std::max(6, digits + 1);
    for (int i = 0; i < format.fieldCount(); ++i) {
        std::string heading = format.name(i);
        if (heading.size() > static_cast<std::size_t>(headingLength)) heading.resize(headingLength);
        const int width = std::max(fieldTextWidth(format.field(i), options), static_cast<int>(heading.size()));
        widths_.push_back(std::min(width, widestColumn));
        headings_.push_back(std::move(heading));
    }
    fullWidth_ = numberWidth_;
    // Each field costs its width and the blank before it: a number column of 6 with fields of 5
    // and 10 gives 6 + 6 + 11 = 23.
    for (int w : widths_) fullWidth_ += 1 + w;
    for (int i = 0; i < format.fieldCount(); ++i) {
        const RecordField& field = format.field(i);
        const auto index = static_cast<std::size_t>(i);
        Cell cell{static_cast<std::size_t>(format.offsetOf(i)), static_cast<std::size_t>(fieldSize(field)), Cell::Kind::other};
        // Only a STRING that fits may be copied straight into the row, since that path cannot cut
        // with "~". This reads widths_, so the loop above must have finished.
        if (field.typeIndex == stringTypeIndex && static_cast<int>(cell.size) <= widths_[index]) {
            cell.kind = Cell::Kind::text;
        } else if (fieldTypeOf(field).numeric) {
            cell.kind = Cell::Kind::number;
        }
        cells_.push_back(cell);
    }
}

// Counts whole fields until the next would pass column 79. At least one fits for a valid first:
// the number column of a 64-bit count is at most 20 wide and a field takes at most 41, together 61
// of 78 columns.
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

// A field hidden to the left becomes the first; otherwise first moves up one at a time. The loop
// ends at first == field at the latest, because shownFrom gives at least 1 for a field that
// exists.
int RecordTable::firstShowing(int first, int field) const {
    if (field < first) return field;
    while (field >= first + shownFrom(first)) ++first;
    return first;
}

std::pair<int, int> RecordTable::cellColumns(int first, int field) const {
    assert(field >= first && field < first + shownFrom(first));
    int column = firstTextColumn + numberWidth_;
    for (int i = first; i < field; ++i) column += 1 + widths_[static_cast<std::size_t>(i)];
    // column stands on the blank before the cell: with a number column of 6 and the field shown
    // first it is 8, so a width of 10 gives columns 9 to 18.
    return {column + 1, column + widths_[static_cast<std::size_t>(field)]};
}

void RecordTable::fillHeading(std::span<char> row, int column, int first, int count) const {
    placeCell(row, column, numberWidth_, "Record", true);
    column += numberWidth_;
    for (int i = first; i < first + count; ++i) {
        const int width = widths_[static_cast<std::size_t>(i)];
        placeCell(row, column + 1, width, headings_[static_cast<std::size_t>(i)], !isText(format_.field(i), options_));
        column += 1 + width;
    }
}

// Writes only the characters of the cells, so the row must already hold blanks.
void RecordTable::fillRecord(std::span<char> row, int column, std::int64_t number, std::span<const unsigned char> bytes,
                             int first, int count) const {
    char digits[24];
    const auto length = static_cast<std::size_t>(writeDecimal(digits, static_cast<std::uint64_t>(number)));
    // The number stops one column short to leave room for the mark: from column 2 with a width of
    // 6, the digits end in column 6 and "*" goes to index 6, which is column 7.
    placeCell(row, column, numberWidth_ - 1, std::string_view(digits, length), true);
    if (static_cast<std::int64_t>(bytes.size()) < format_.recordSize()) {
        row[static_cast<std::size_t>(column + numberWidth_ - 2)] = '*';
    }
    column += numberWidth_;
    // A whole record outside raw hex: its cells straight from the bytes where they are simple.
    const bool whole = !options_.rawHex && static_cast<std::int64_t>(bytes.size()) == format_.recordSize();
    for (int i = first; i < first + count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int width = widths_[index];
        // The 1-based column of the blank before the cell is the same number as the 0-based index
        // of the cell.
        const auto at = static_cast<std::size_t>(column);  // the cell's first column, 0-based
        column += 1 + width;
        // The direct writes skip the clipping done by bytesOf and place, so they need a full
        // record, where each field lies inside bytes, and a cell that ends inside the row.
        if (whole && at + static_cast<std::size_t>(width) <= row.size()) {
            const Cell& cell = cells_[index];
            const std::span<const unsigned char> fieldBytes(bytes.data() + cell.offset, cell.size);
            if (cell.kind == Cell::Kind::text) {
                showChars(fieldBytes, medium_, row.data() + at);
                continue;
            }
            if (cell.kind == Cell::Kind::number) {
                char text[longestNumberText];
                const int length = writeNumberText(text, format_.field(i), fieldBytes, options_.mbf);
                // A negative length or a number wider than its column falls through to the general
                // path, where placeCell can cut it.
                if (length >= 0 && length <= width) {
                    std::memcpy(row.data() + at + static_cast<std::size_t>(width - length), text,
                                static_cast<std::size_t>(length));
                    continue;
                }
            }
        }
        bool cut = false;
        const RecordField& field = format_.field(i);
        // On false the cell stays blank, so a cut number and a field past the end look alike here;
        // SingleRecord tells them apart by cut.
        if (cellText(cell_, field, format_.bytesOf(i, bytes), options_, medium_, cut)) {
            placeCell(row, static_cast<int>(at) + 1, width, cell_, !isText(field, options_));
        }
    }
}

std::string RecordTable::headingRow(int first) const {
    std::string row(rowWidth, ' ');
    if (first > 0) row[0] = '<';
    const int shown = shownFrom(first);
    fillHeading(row, firstTextColumn, first, shown);
    if (first + shown < format_.fieldCount()) row[rowWidth - 1] = '>';
    return row;
}

void RecordTable::recordRow(std::string& row, std::int64_t number, std::span<const unsigned char> bytes, int first) const {
    row.assign(rowWidth, ' ');
    fillRecord(row, firstTextColumn, number, bytes, first, shownFrom(first));
}

int RecordTable::fullWidth() const { return fullWidth_; }

namespace {
void trimRow(std::string& row) {
    const std::size_t end = row.find_last_not_of(' ');
    row.resize(end == std::string::npos ? 0 : end + 1);
}
}  // namespace

std::string RecordTable::fullHeadingRow() const {
    std::string row(static_cast<std::size_t>(fullWidth()), ' ');
    fillHeading(row, 1, 0, format_.fieldCount());
    trimRow(row);
    return row;
}

void RecordTable::fullRecordRow(std::string& row, std::int64_t number, std::span<const unsigned char> bytes) const {
    // The string is stretched to serve as the buffer and then cut to the text; shrinking keeps its
    // capacity for the next record.
    row.resize(static_cast<std::size_t>(fullWidth_));
    row.resize(writeFullRecordRow(row.data(), number, bytes));
}

std::size_t RecordTable::writeFullRecordRow(char* out, std::int64_t number, std::span<const unsigned char> bytes) const {
    const auto width = static_cast<std::size_t>(fullWidth_);
    std::memset(out, ' ', width);
    fillRecord(std::span(out, width), 1, number, bytes, 0, format_.fieldCount());
    // The trailing blanks, eight at a time while they last.
    constexpr std::uint64_t blanks = 0x2020202020202020u;
    std::size_t end = width;
    // end >= 8 is tested before the copy, so nothing ahead of out is read. With a width of 30 and
    // 11 characters of text, end goes 30, 22, 14, and the loop below brings it to 11.
    for (std::uint64_t eight; end >= 8 && (std::memcpy(&eight, out + end - 8, 8), eight == blanks);) end -= 8;
    while (end > 0 && out[end - 1] == ' ') --end;
    return end;
}

// These columns must match the ones that lines() writes to.
std::string SingleRecord::headingRow() {
    std::string row(rowWidth, ' ');
    place(row, 2, "  #");
    place(row, 6, "Name");
    place(row, 23, "Type");
    place(row, 36, "Offset");
    place(row, valueColumn, "Value");
    return row;
}

SingleRecord::SingleRecord(const RecordFormat& format, FieldTextOptions options, DumpMedium medium)
    : format_(format), options_(options), medium_(medium) {
    lineStarts_.reserve(static_cast<std::size_t>(format.fieldCount()) + 1);
    lineStarts_.push_back(0);
    for (int i = 0; i < format.fieldCount(); ++i) {
        const auto width = static_cast<std::size_t>(fieldTextWidth(format.field(i), options));
        // Rounds up to whole lines: a width of 80 at 37 a line gives (80 + 36) / 37 = 3. The
        // minimum of 1 keeps lineStarts_ strictly rising, which the search in lines() needs.
        lineStarts_.push_back(lineStarts_.back() + static_cast<int>(std::max<std::size_t>(1, (width + wrap() - 1) / wrap())));
    }
}

void SingleRecord::lines(std::span<const unsigned char> record, int first, int count, std::vector<std::string>& lines,
                         std::vector<int>& fieldOfLine) const {
    lines.resize(static_cast<std::size_t>(count));
    fieldOfLine.clear();
    const int end = std::min(first + count, lineCount());
    if (first >= end) {
        lines.clear();
        return;
    }
    // With starts 0, 1, 4, 5 and first 2, the search finds the 4 at index 2, so output begins in
    // field 1, on its second line.
    int field = static_cast<int>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), first) - lineStarts_.begin()) - 1;
    std::size_t out = 0;
    for (int line = first; line < end; ++field) {
        const RecordField& entry = format_.field(field);
        bool cut = false;
        // cellText leaves value_ empty for a field past the end, which therefore prints blank.
        if (!cellText(value_, entry, format_.bytesOf(field, record), options_, medium_, cut) && cut) {
            value_.assign("(cut)");
        }
        for (; line < end && line < lineStarts_[static_cast<std::size_t>(field) + 1]; ++line) {
            std::string& row = lines[out++];
            row.assign(rowWidth, ' ');
            const int part = line - firstLineOf(field);
            if (part == 0) {
                char text[24];
                const auto put = [&](int column, int width, std::int64_t number) {
                    char* stop = std::to_chars(text, text + sizeof text, number).ptr;
                    placeCell(row, column, width, std::string_view(text, static_cast<std::size_t>(stop - text)), true);
                };
                // Three columns hold field numbers up to 999; field 1000 is cut to "10~".
                put(2, 3, field + 1);
                if (entry.nameIndex > 0) {
                    const std::string& name = format_.layout().fieldNames[static_cast<std::size_t>(entry.nameIndex - 1)];
                    place(row, 6, std::string_view(name).substr(0, 16));
                } else {
                    text[0] = '#';
                    char* stop = std::to_chars(text + 1, text + sizeof text, field + 1).ptr;
                    place(row, 6, std::string_view(text, static_cast<std::size_t>(stop - text)));
                }
                type_.clear();
                appendTypeText(type_, entry);
                place(row, 23, type_);
                put(36, 6, format_.offsetOf(field) + 1);
            }
            const std::size_t at = static_cast<std::size_t>(part) * wrap();
            // Part 2 at 37 a line begins at character 74. Lines are counted for the full width, so
            // a shorter value leaves its later lines blank; without the test substr would throw
            // for a start past the end.
            if (at < value_.size()) place(row, valueColumn, std::string_view(value_).substr(at, wrap()));
            fieldOfLine.push_back(field);
        }
    }
    lines.resize(out);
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
            // Type indexes count from 1, so the table entry is one lower; the last 0 means a field
            // without a name.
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
