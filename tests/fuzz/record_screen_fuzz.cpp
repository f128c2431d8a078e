// Fuzz target: the record view's row builders over random layouts (up to 256 fields of every
// type, STRING * 0 to 255, named or not), records cut anywhere, every toggle and scroll
// position. Every row is 80 columns, the shown fields fit columns 2 to 79 and their cells lie
// there, the scroll markers say what is hidden, and a field holds each byte of the record.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/table_invariants.h"
#include "state/field_types.h"
#include "state/record_span.h"
#include "viewer/record_screen.h"

namespace {

// Draws fields until the drawn count is reached or the input runs out, so a short input gives
// fewer fields than drawn. The first is made whatever is left, since the caller draws a field
// index up to fieldCount() - 1 and needs at least one field.
RecordLayout drawLayout(FuzzedDataProvider& data) {
    RecordLayout layout;
    layout.declared = true;
    const int count = data.ConsumeIntegralInRange<int>(1, 256);
    for (int i = 0; i < count && (i == 0 || data.remaining_bytes() > 0); ++i) {
        const int type = data.ConsumeIntegralInRange<int>(binaryTypeIndex, stringTypeIndex);
        // Only a STRING has a drawn size, and 0 is allowed; other types take theirs from the
        // table, whose entry for type index 1 is at position 0.
        RecordField field{type, type == stringTypeIndex ? data.ConsumeIntegralInRange<int>(0, 255)
                                                        : fieldTypeTable[static_cast<std::size_t>(type - 1)].size,
                          0};
        if (data.ConsumeBool()) {
            layout.fieldNames.push_back(std::string(data.ConsumeIntegralInRange<std::size_t>(1, 30), 'N'));
            field.nameIndex = layout.fieldCount();
        }
        layout.entries.push_back(field);
    }
    return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const RecordLayout layout = drawLayout(data);
    const RecordFormat format(layout);
    const std::int64_t recordSize = format.recordSize();
    const FieldTextOptions options{data.ConsumeBool(), data.ConsumeBool()};
    // 65280 is 256 fields of 255 bytes, the largest record drawLayout can make, so count times the
    // record size stays within 64 bits.
    const std::int64_t count = data.ConsumeIntegralInRange<std::int64_t>(1, INT64_MAX / 65280);
    const int first = data.ConsumeIntegralInRange<int>(0, format.fieldCount() - 1);
    std::vector<unsigned char> record = data.ConsumeBytes<unsigned char>(
        data.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(recordSize)));

    // A STRING * 0 holds no byte and must never be the answer. With sizes 2, 0 and 4, fields 1 and
    // 2 both start at offset 2, but only field 2 passes, as 2 < 2 + 0 fails for field 1.
    for (int offset = 0; offset < recordSize; ++offset) {
        const int field = format.fieldAt(offset);
        require(field >= 0 && field < format.fieldCount(), "fieldAt outside the layout");
        require(format.offsetOf(field) <= offset && offset < format.offsetOf(field) + fieldSize(format.field(field)),
                "fieldAt gives a field that does not hold the byte");
    }

    const RecordTable table(format, count, options);
    const int shown = table.shownFrom(first);
    require(shown >= 1, "no field shown");
    const std::string heading = table.headingRow(first);
    require(heading.size() == 80, "heading row not 80 columns");
    require((heading[0] == '<') == (first > 0), "left marker");
    // With 10 fields, first 3 and 4 shown, 3 + 4 < 10 and the marker must be there; with first 6
    // it must not.
    require((heading[79] == '>') == (first + shown < format.fieldCount()), "right marker");
    for (int i = first; i < first + shown; ++i) {
        // An empty cell is allowed: its last column is then one before its first, hence to + 1.
        const auto [from, to] = table.cellColumns(first, i);
        require(from >= 2 && from <= to + 1 && to <= 79, "cell outside columns 2 to 79");
    }
    std::string row;
    // The record may be cut or empty here, yet the row must keep its full width.
    table.recordRow(row, count, record, first);
    require(row.size() == 80 && row[0] == ' ' && row[79] == ' ', "record row");
    require(table.firstShowing(first, format.fieldCount() - 1) >= first, "scrolling to the last field went left");

    std::vector<std::string> lines;
    std::vector<int> fields;
    const SingleRecord single(format, options);
    require(single.lineCount() >= format.fieldCount(), "fewer lines than fields");
    // The line count itself is a valid start and must give no lines; with 25 lines and start 10,
    // 15 are due rather than 20.
    const int firstLine = data.ConsumeIntegralInRange<int>(0, single.lineCount());
    single.lines(record, firstLine, 20, lines, fields);
    require(lines.size() == fields.size() && static_cast<int>(lines.size()) == std::min(20, single.lineCount() - firstLine),
            "field lines");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        require(lines[i].size() == 80, "field line not 80 columns");
        // When scrolling starts inside a field of several lines, that field's first line lies
        // above the top one shown.
        require(single.firstLineOf(fields[i]) <= firstLine + static_cast<int>(i), "a line before its field's first");
    }

    // A layout of nothing but STRING * 0 has record size 0; the span gets 1 instead, so it is
    // never built with an empty record.
    const RecordSpan span{recordSize > 0 ? recordSize : 1, data.ConsumeIntegralInRange<std::int64_t>(1, INT64_MAX)};
    require(tableHeaderRow(1, span.count(), span.count(), options).size() == 80, "table header");
    require(singleHeaderRow(span.count(), span.count(), span.start(span.count()), span.fileLength, options).size() == 80,
            "single header");
    const auto [integers, floats] = inspectorRows(record);
    require(integers.size() <= 80 && floats.size() <= 80, "inspector rows");
    return 0;
}
