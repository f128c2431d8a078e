// The record view's rows as text, from the bytes of the records shown: the table format (a
// record a row, a column a field, scrolled a field at a time) and the single format (a field a
// row, long values wrapped). Pure: the view reads the bytes and writes the rows; the listing and
// the CSV writer take the same cell texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "state/field_text.h"
#include "state/record_layout.h"
#include "viewer/dump_line.h"

// What both formats need of a layout: each field's offset in the record and its heading.
class RecordFormat {
public:
    explicit RecordFormat(const RecordLayout& layout);

    const RecordLayout& layout() const { return layout_; }
    int fieldCount() const { return static_cast<int>(offsets_.size()); }
    const RecordField& field(int index) const { return layout_.entries[static_cast<std::size_t>(index)]; }
    // R: the sum of the field sizes.
    std::int64_t recordSize() const { return recordSize_; }
    // The field's first byte in the record, 0-based.
    int offsetOf(int index) const { return offsets_[static_cast<std::size_t>(index)]; }
    // The field that holds the record's byte at the 0-based offset (the last field of size 0
    // before it is skipped).
    int fieldAt(int offset) const;
    // The field's name in full, or "#k" (k 1-based) for a field without one.
    std::string name(int index) const;
    // The field's bytes out of a record's (which may end early): empty once the record has.
    std::span<const unsigned char> bytesOf(int index, std::span<const unsigned char> record) const;

private:
    const RecordLayout& layout_;
    std::vector<int> offsets_;
    std::int64_t recordSize_ = 0;
};

// Row 2 of the table: "Starting Record =  a" and at column 40 "Ending Record =  b of  N", "MBF"
// and "HEX" at the row's end while they are on; 80 columns, never wrapped.
std::string tableHeaderRow(std::int64_t first, std::int64_t last, std::int64_t count, FieldTextOptions options);
// Row 2 of the single format: "Record =  k of  N   Starting Byte =  a  Ending Byte =  b".
std::string singleHeaderRow(std::int64_t record, std::int64_t count, std::int64_t firstByte, std::int64_t lastByte,
                            FieldTextOptions options);

// The table's columns: the record number (heading "Record", room for N and a "*"), then one a
// field, max(text width, heading width) wide and at most 40; numbers right-aligned, text left.
// Text stands in columns 2 to 79: column 1 of the heading row has "<" while fields are hidden to
// the left, column 80 ">" while fields are hidden to the right.
class RecordTable {
public:
    static constexpr int widestColumn = 40;
    static constexpr int headingLength = 16;

    RecordTable(const RecordFormat& format, std::int64_t recordCount, FieldTextOptions options,
                DumpMedium medium = DumpMedium::screen);

    // How many fields from `first` on fit beside the record number.
    int shownFrom(int first) const;
    // The first field to show so that `field` is shown, scrolled as little as possible from `first`.
    int firstShowing(int first, int field) const;
    std::string headingRow(int first) const;
    // A record's row from its bytes (fewer than R for a partial record): the number with "*" when
    // partial, a cut number blank, a STRING longer than its column cut with "~" last.
    void recordRow(std::string& row, std::int64_t number, std::span<const unsigned char> bytes, int first) const;
    // The columns (1-based, first and last) of a shown field's cells.
    std::pair<int, int> cellColumns(int first, int field) const;
    // On paper every field is in the row, from column 1, without markers or trailing blanks.
    int fullWidth() const;
    std::string fullHeadingRow() const;
    void fullRecordRow(std::string& row, std::int64_t number, std::span<const unsigned char> bytes) const;
    // The same row written to out[0 .. fullWidth()), blanks and all: the length without its
    // trailing blanks.
    std::size_t writeFullRecordRow(char* out, std::int64_t number, std::span<const unsigned char> bytes) const;

private:
    // The number column from `column` on, then `count` fields from `first`, into a row that is
    // wide enough.
    void fillHeading(std::span<char> row, int column, int first, int count) const;
    void fillRecord(std::span<char> row, int column, std::int64_t number, std::span<const unsigned char> bytes, int first,
                    int count) const;

    const RecordFormat& format_;
    FieldTextOptions options_;
    DumpMedium medium_;
    // How a whole record's field becomes its cell outside raw hex: a STRING that fits its column
    // as its characters, a number written right-aligned (unless it is too long), the rest through
    // the general decoder.
    struct Cell {
        std::size_t offset;
        std::size_t size;
        enum class Kind { text, number, other } kind;
    };

    int numberWidth_;
    int fullWidth_;
    std::vector<int> widths_;
    std::vector<Cell> cells_;
    std::vector<std::string> headings_;
    mutable std::string cell_;  // reused for every cell
};

// The single format's field lines for one record: number, name, type, offset (1-based) and
// value, a value too long for its column wrapped onto lines of its own; a number cut by the end
// of the file is "(cut)", a field wholly past it blank. A field has as many lines as its whole
// value needs, whatever the record holds of it, so that the lines of every record match; only
// the lines asked for are made.
class SingleRecord {
public:
    static constexpr int valueColumn = 43;  // 1-based
    static constexpr int valueWidth = 37;   // to column 79

    SingleRecord(const RecordFormat& format, FieldTextOptions options, DumpMedium medium = DumpMedium::screen);
    static std::string headingRow();
    int lineCount() const { return lineStarts_.back(); }
    // The field's first line.
    int firstLineOf(int field) const { return lineStarts_[static_cast<std::size_t>(field)]; }
    // Lines first .. first + count - 1 (those that exist) into lines, 80 columns each, and the
    // field of each line; the strings are reused.
    void lines(std::span<const unsigned char> record, int first, int count, std::vector<std::string>& lines,
               std::vector<int>& fieldOfLine) const;

private:
    std::size_t wrap() const { return options_.rawHex ? valueWidth / 3 * 3 : valueWidth; }

    const RecordFormat& format_;
    FieldTextOptions options_;
    DumpMedium medium_;
    std::vector<int> lineStarts_;  // the first line of each field, then the line count
    mutable std::string value_;    // reused for every field
    mutable std::string type_;
};

// The data inspector: the values of the bytes from a position as each number type reads them,
// "-" where it would read past the end. Row 24 the integers, row 25 the floats.
std::pair<std::string, std::string> inspectorRows(std::span<const unsigned char> bytes);
