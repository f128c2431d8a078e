// Records as CSV (RFC 4180): a header line "RECORD" and the field names in full ("#k" for a field
// without one, the same name twice as it stands), then one line a record, its number and its
// cells, CR LF after each line. A cell is the text the record view shows (under M and X) but
// for a STRING, whose bytes go out as they are with trailing NUL and blank bytes cut; a field
// past the end of a partial record, or a number cut by it, is an empty cell. A cell holding a
// comma, a double quote, CR or LF is quoted, its quotes doubled.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "state/field_text.h"

class RecordFormat;

class CsvWriter {
public:
    CsvWriter(const RecordFormat& format, FieldTextOptions options);

    void appendHeader(std::string& out) const;
    // The line of a record from its bytes (fewer than the record size for a partial record).
    void appendRecord(std::string& out, std::int64_t number, std::span<const unsigned char> bytes) const;

private:
    void appendCell(std::string& out, std::string_view cell) const;
    // The line written straight into a buffer of longestLine_ characters: the length.
    std::size_t writeRecord(char* out, std::int64_t number, std::span<const unsigned char> bytes) const;

    const RecordFormat& format_;
    FieldTextOptions options_;
    std::size_t longestLine_ = 0;  // the longest line a record can have
};

// The whole CSV of a file's records, streamed: the input read in blocks of whole records
// through `read` (position, bytes: it fills them or throws), the text handed to `write` in large
// pieces (it throws on a failure), and `between` asked after every block with the records
// written so far (false stops the export there). Returns the records written.
std::int64_t exportCsv(const RecordFormat& format, FieldTextOptions options, std::int64_t fileLength,
                       const std::function<void(std::int64_t, std::span<unsigned char>)>& read,
                       const std::function<void(std::string_view)>& write,
                       const std::function<bool(std::int64_t)>& between);
