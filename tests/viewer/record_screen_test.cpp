// The record view's rows as text: the table's columns, headings, cells and scroll markers, the
// partial record and cut fields, row 2 of both formats, the single format's field lines and the
// data inspector's two rows.
#include "viewer/record_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/field_types.h"
#include "viewer_fixture.h"

namespace {

// The worked layout: ID INTEGER, AMOUNT DOUBLE, NAME STRING * 20 (30 bytes).
RecordLayout worked() {
    return recordLayoutOf({{integerTypeIndex, 0, "ID"}, {doubleTypeIndex, 0, "AMOUNT"}, {stringTypeIndex, 20, "NAME"}});
}

std::vector<unsigned char> workedRecord(short id, double amount, const char* name) {
    std::vector<unsigned char> bytes(30, 0);
    std::memcpy(bytes.data(), &id, 2);
    std::memcpy(bytes.data() + 2, &amount, 8);
    std::memcpy(bytes.data() + 10, name, std::strlen(name));
    return bytes;
}

std::string pad(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST(RecordFormat, OffsetsFieldsAtOffsetsNamesAndBytes) {
    // A STRING * 0 has no byte: the field after it holds its offset.
    const RecordLayout layout = recordLayoutOf({{shortTypeIndex, 0, "A"}, {stringTypeIndex, 0, nullptr},
                                          {integerTypeIndex, 0, nullptr}, {stringTypeIndex, 3, "NAME"}});
    const RecordFormat format(layout);
    EXPECT_EQ(format.recordSize(), 6);
    EXPECT_EQ(format.offsetOf(1), 1);
    EXPECT_EQ(format.offsetOf(2), 1);
    EXPECT_EQ(format.offsetOf(3), 3);
    const int owners[] = {0, 2, 2, 3, 3, 3};
    for (int offset = 0; offset < 6; ++offset) EXPECT_EQ(format.fieldAt(offset), owners[offset]) << offset;
    EXPECT_EQ(format.name(0), "A");
    EXPECT_EQ(format.name(1), "#2");
    EXPECT_EQ(format.name(2), "#3");
    const std::vector<unsigned char> cut = {1, 2, 3, 4};
    EXPECT_EQ(format.bytesOf(3, cut).size(), 1u);  // cut by the record's end
    EXPECT_EQ(format.bytesOf(2, cut).size(), 2u);
    EXPECT_TRUE(format.bytesOf(3, std::span(cut).first(3)).empty());
}

TEST(RecordTable, WorkedRowsAndHeadings) {
    const RecordLayout layout = worked();
    const RecordFormat format(layout);
    const RecordTable table(format, 46, {});
    EXPECT_EQ(table.shownFrom(0), 3);
    EXPECT_EQ(table.headingRow(0), pad(" Record     ID                   AMOUNT NAME"));
    std::string row;
    table.recordRow(row, 1, workedRecord(1, 1.25, "item 1"), 0);
    EXPECT_EQ(row, pad("     1       1                     1.25 item 1"));
    table.recordRow(row, 45, workedRecord(-32768, -2.3509887e-36, "\x01long name\xE0"), 0);
    EXPECT_EQ(row, pad("    45  -32768" + std::string(11, ' ') + "-2.3509887E-36  long name\xE0"));
    // The cells' columns: ID right-aligned in 9-14, AMOUNT 16-39, NAME 41-60.
    EXPECT_EQ(table.cellColumns(0, 0), std::make_pair(9, 14));
    EXPECT_EQ(table.cellColumns(0, 1), std::make_pair(16, 39));
    EXPECT_EQ(table.cellColumns(0, 2), std::make_pair(41, 60));
}

TEST(RecordTable, PartialRecordCutAndMissingFields) {
    const RecordLayout layout = worked();
    const RecordFormat format(layout);
    const RecordTable table(format, 46, {});
    std::string row;
    // Three bytes: ID whole, AMOUNT cut (blank), NAME wholly past the end (blank).
    const std::vector<unsigned char> three = {7, 0, 1};
    table.recordRow(row, 46, three, 0);
    EXPECT_EQ(row, pad("    46*      7"));
    // Fifteen: the STRING shows the bytes it has.
    std::vector<unsigned char> fifteen = workedRecord(7, 2.5, "abcdefg");
    fifteen.resize(15);
    table.recordRow(row, 46, fifteen, 0);
    EXPECT_EQ(row, pad("    46*      7                      2.5 abcde"));
}

TEST(RecordTable, WideStringsAreCutLongNamesShortenedUnnamedFieldsNumbered) {
    const RecordLayout layout = recordLayoutOf({{stringTypeIndex, 50, "AVERYLONGFIELDNAMEINDEED"}, {hexTypeIndex, 0, nullptr}});
    const RecordFormat format(layout);
    const RecordTable table(format, 9, {});
    std::string heading = table.headingRow(0);
    EXPECT_EQ(heading.substr(8, 16), "AVERYLONGFIELDNA");
    EXPECT_EQ(heading.substr(49, 2), "#2");
    std::vector<unsigned char> record(51, 'x');
    record[50] = 0xAB;
    std::string row;
    table.recordRow(row, 1, record, 0);
    EXPECT_EQ(row.substr(8, 40), std::string(39, 'x') + "~");
    EXPECT_EQ(row.substr(49, 2), "AB");
}

TEST(RecordTable, LayoutsWiderThanTheScreenScrollAFieldAtATime) {
    std::vector<FieldLine> lines;
    RecordLayout layout;
    for (int i = 0; i < 256; ++i) layout.entries.push_back({doubleTypeIndex, 8, 0});
    const RecordFormat format(layout);
    const RecordTable table(format, 3, {});
    // The record number (6) and three DOUBLE columns of 24 fit in columns 2 to 79.
    EXPECT_EQ(table.shownFrom(0), 2);
    EXPECT_EQ(table.shownFrom(254), 2);
    EXPECT_EQ(table.shownFrom(255), 1);
    std::string first = table.headingRow(0);
    EXPECT_EQ(first[0], ' ');
    EXPECT_EQ(first[79], '>');
    std::string middle = table.headingRow(100);
    EXPECT_EQ(middle[0], '<');
    EXPECT_EQ(middle[79], '>');
    EXPECT_NE(middle.find("#101"), std::string::npos);
    std::string last = table.headingRow(254);
    EXPECT_EQ(last[0], '<');
    EXPECT_EQ(last[79], ' ');
    EXPECT_EQ(table.firstShowing(0, 200), 199);
    EXPECT_EQ(table.firstShowing(150, 100), 100);
    EXPECT_EQ(table.firstShowing(10, 11), 10);
    // Every row is 80 columns whatever is shown.
    std::vector<unsigned char> record(256 * 8, 0x3F);
    std::string row;
    for (int from : {0, 100, 255}) {
        table.recordRow(row, 3, record, from);
        EXPECT_EQ(row.size(), 80u);
    }
}

TEST(RecordTable, RawHexWidensTheColumns) {
    const RecordLayout layout = worked();
    const RecordFormat format(layout);
    const RecordTable table(format, 1, {.mbf = false, .rawHex = true});
    EXPECT_EQ(table.cellColumns(0, 0), std::make_pair(9, 13));   // "01 00"
    EXPECT_EQ(table.cellColumns(0, 1), std::make_pair(15, 37));  // eight pairs
    EXPECT_EQ(table.cellColumns(0, 2), std::make_pair(39, 78));  // 59 wide, cut to 40
    std::string row;
    table.recordRow(row, 1, workedRecord(1, 12.5, "x"), 0);
    EXPECT_EQ(row.substr(8, 5), "01 00");
    EXPECT_EQ(row.substr(14, 23), "00 00 00 00 00 00 29 40");
    EXPECT_EQ(row.substr(38, 40), "78 00 00 00 00 00 00 00 00 00 00 00 00 ~");
}

TEST(RecordScreen, HeaderRows) {
    EXPECT_EQ(tableHeaderRow(1, 20, 46, {}), pad("Starting Record =  1                   Ending Record =  20 of  46"));
    EXPECT_EQ(tableHeaderRow(1, 20, 46, {.mbf = true, .rawHex = true}),
              pad("Starting Record =  1                   Ending Record =  20 of  46") .substr(0, 73) + "MBF HEX");
    // Long numbers leave no room for column 40: the second part follows after one blank, and
    // the row is cut rather than wrapped.
    const std::string wide = tableHeaderRow(9223372036854775800, 9223372036854775807, 9223372036854775807, {.mbf = true});
    EXPECT_EQ(wide.size(), 80u);
    EXPECT_EQ(wide.substr(0, 48), "Starting Record =  9223372036854775800  Ending R");
    EXPECT_EQ(wide.substr(77), "MBF");
    EXPECT_EQ(singleHeaderRow(21, 46, 601, 630, {}), pad("Record =  21 of  46   Starting Byte =  601  Ending Byte =  630"));
    EXPECT_EQ(singleHeaderRow(21, 46, 601, 630, {.rawHex = true}).substr(77), "HEX");
}

TEST(SingleRecord, FieldLinesCutValuesAndWrapping) {
    const RecordLayout layout = recordLayoutOf({{integerTypeIndex, 0, "ID"}, {doubleTypeIndex, 0, "AMOUNT"},
                                          {stringTypeIndex, 60, "NOTE"}, {longTypeIndex, 0, nullptr}});
    const RecordFormat format(layout);
    std::vector<std::string> lines;
    std::vector<int> fields;
    std::vector<unsigned char> record(74, 'n');
    const short id = 27;
    const double amount = 33.75;
    std::memcpy(record.data(), &id, 2);
    std::memcpy(record.data() + 2, &amount, 8);
    // The LONG at 71 has three of its four bytes: cut.
    record.resize(73);
    const SingleRecord single(format, {});
    EXPECT_EQ(single.lineCount(), 5);
    single.lines(record, 0, 20, lines, fields);
    EXPECT_EQ(SingleRecord::headingRow(), pad("   # Name             Type         Offset Value"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], pad("   1 ID               INTEGER           1 27"));
    EXPECT_EQ(lines[1], pad("   2 AMOUNT           DOUBLE            3 33.75"));
    EXPECT_EQ(lines[2], pad("   3 NOTE             STRING * 60      11 " + std::string(37, 'n')));
    EXPECT_EQ(lines[3], pad(std::string(42, ' ') + std::string(23, 'n')));
    EXPECT_EQ(lines[4], pad("   4 #4               LONG             71 (cut)"));
    EXPECT_EQ(fields, (std::vector<int>{0, 1, 2, 2, 3}));
    // A window of the lines is the same lines.
    std::vector<std::string> window;
    std::vector<int> windowFields;
    single.lines(record, 3, 2, window, windowFields);
    EXPECT_EQ(window, (std::vector<std::string>{lines[3], lines[4]}));
    EXPECT_EQ(windowFields, (std::vector<int>{2, 3}));
    single.lines(record, 5, 20, window, windowFields);
    EXPECT_TRUE(window.empty());
    // In hex the pairs wrap whole: twelve a line.
    SingleRecord(format, {.rawHex = true}).lines(record, 0, 20, lines, fields);
    EXPECT_EQ(lines[2].substr(42, 37), "6E 6E 6E 6E 6E 6E 6E 6E 6E 6E 6E 6E  ");
    EXPECT_EQ(lines[3].substr(42, 3), "6E ");
    // A field cut by the end shows in hex the bytes it has.
    EXPECT_EQ(lines.back(), pad("   4 #4               LONG             71 6E 6E 6E"));
}

TEST(Inspector, ValuesAtAPositionAndTheTypesThatRunPastTheEnd) {
    const std::vector<unsigned char> bytes = {0x00, 0x00, 0x48, 0x41, 0x00, 0x00, 0x29, 0x40};
    const auto [integers, floats] = inspectorRows(bytes);
    EXPECT_EQ(integers, "INTEGER 0  UINTEGER 0  LONG 1095237632  SHORT 0  USHORT 0");
    EXPECT_EQ(floats, "SINGLE 12.5  DOUBLE 12.500001945532858");
    const std::vector<unsigned char> three = {0xFF, 0xFF, 0x80};
    const auto [shortIntegers, shortFloats] = inspectorRows(three);
    EXPECT_EQ(shortIntegers, "INTEGER -1  UINTEGER 65535  LONG -  SHORT -1  USHORT 255");
    EXPECT_EQ(shortFloats, "SINGLE -  DOUBLE -");
}

}  // namespace
