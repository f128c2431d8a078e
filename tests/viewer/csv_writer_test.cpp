// Records as CSV: the header with unnamed and duplicate names, cells as the screen shows them,
// STRING bytes as they are with trailing NUL and blank bytes cut, quoting, a partial record's
// missing cells, M and X, and the export over blocks with its stop.
#include "viewer/csv_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/field_types.h"
#include "viewer/record_screen.h"
#include "viewer_fixture.h"

namespace {

std::string record(short id, double amount, std::string name) {
    std::string bytes(30, '\0');
    std::memcpy(bytes.data(), &id, 2);
    std::memcpy(bytes.data() + 2, &amount, 8);
    bytes.replace(10, name.size(), name);
    return bytes;
}

std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(CsvWriter, HeaderNamesInFullUnnamedAndDuplicates) {
    const RecordLayout layout = recordLayoutOf({{integerTypeIndex, 0, "ID"}, {hexTypeIndex, 0, nullptr},
                                                {stringTypeIndex, 3, "AVERYLONGFIELDNAMEINDEED"}, {shortTypeIndex, 0, "ID"}});
    const RecordFormat format(layout);
    std::string out;
    CsvWriter(format, {}).appendHeader(out);
    EXPECT_EQ(out, "RECORD,ID,#2,AVERYLONGFIELDNAMEINDEED,ID\r\n");
}

TEST(CsvWriter, CellsQuotingTrimmingAndPartialRecords) {
    const RecordLayout layout = recordLayoutOf({{integerTypeIndex, 0, "ID"}, {doubleTypeIndex, 0, "AMOUNT"},
                                                {stringTypeIndex, 20, "NAME"}});
    const RecordFormat format(layout);
    const CsvWriter writer(format, {});
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"plain", record(1, 12.5, "OLD STOCK"), "7,1,12.5,OLD STOCK\r\n"},
        {"trailing blanks and NULs cut, leading kept", record(-2, -0.0, "  a b  \0 \0"), "7,-2,-0,  a b\r\n"},
        {"a comma quoted", record(3, 1e30, "a,b"), "7,3,1E+30,\"a,b\"\r\n"},
        {"quotes doubled", record(4, 0.5, "say \"hi\""), "7,4,0.5,\"say \"\"hi\"\"\"\r\n"},
        {"CR and LF quoted", record(5, 2, "two\r\nlines"), "7,5,2,\"two\r\nlines\"\r\n"},
        {"bytes as they are", record(6, 3, "\x01\xE9\x7F"), "7,6,3,\x01\xE9\x7F\r\n"},
        {"all blanks: an empty cell", record(7, 4, "    "), "7,7,4,\r\n"},
        {"a partial record: the cut number and the missing string empty", record(8, 9, "x").substr(0, 6), "7,8,,\r\n"},
        {"a cut string keeps what it has", record(9, 9, "abcdef").substr(0, 13), "7,9,9,abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        writer.appendRecord(out, 7, bytesOf(c.bytes));
        EXPECT_EQ(out, c.line);
    }
    // M and X as on the screen: 12.5's IEEE bytes read as MBF, every field in hex.
    std::string mbf, hex;
    CsvWriter(format, {.mbf = true, .rawHex = false}).appendRecord(mbf, 1, bytesOf(record(1, 12.5, "x")));
    EXPECT_EQ(mbf, "1,1,3.578714202149419E-20,x\r\n");
    CsvWriter(format, {.mbf = false, .rawHex = true}).appendRecord(hex, 1, bytesOf(record(1, 12.5, "x")));
    EXPECT_EQ(hex, "1,01 00,00 00 00 00 00 00 29 40,78 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n");
}

TEST(CsvWriter, TrimmingAndQuotingAtEveryPlaceOfAString) {
    // One telling byte at every place of strings around the sizes that are looked at sixteen
    // bytes at a time, NUL and blank padding after it, a blank before it that stays.
    for (const int size : {1, 15, 16, 17, 31, 32, 33, 40}) {
        const RecordLayout layout = recordLayoutOf({{stringTypeIndex, size, "S"}});
        const RecordFormat format(layout);
        const CsvWriter writer(format, {});
        for (int place = 0; place < size; ++place) {
            for (const char telling : {'x', ',', '"', '\r', '\n', '\0'}) {
                std::string bytes(static_cast<std::size_t>(size), 'a');
                for (int i = place + 1; i < size; ++i) bytes[static_cast<std::size_t>(i)] = i % 2 ? ' ' : '\0';
                if (place > 0) bytes[static_cast<std::size_t>(place - 1)] = ' ';
                bytes[static_cast<std::size_t>(place)] = telling;
                std::string text = bytes;
                while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
                std::string line = "1,";
                const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos;
                if (quoted) line.push_back('"');
                for (char c : text) {
                    if (c == '"') line.push_back('"');
                    line.push_back(c);
                }
                if (quoted) line.push_back('"');
                line.append("\r\n");
                std::string out;
                writer.appendRecord(out, 1, bytesOf(bytes));
                ASSERT_EQ(out, line) << size << " bytes, " << int(telling) << " at " << place;
            }
        }
    }
}

TEST(CsvWriter, LongRecordsAsShortOnes) {
    // A record whose line may be longer than the writer makes in one piece takes the general
    // way: the same cells, every quote doubled.
    for (const int size : {10, 3000}) {
        SCOPED_TRACE(size);
        const RecordLayout layout = recordLayoutOf({{longTypeIndex, 0, "N"}, {stringTypeIndex, size, "TEXT"}});
        const RecordFormat format(layout);
        std::string bytes(4 + static_cast<std::size_t>(size), '"');
        bytes.replace(0, 4, std::string("\x2A\0\0\0", 4));
        bytes.back() = ' ';
        std::string out;
        CsvWriter(format, {}).appendRecord(out, 12, bytesOf(bytes));
        EXPECT_EQ(out, "12,42,\"" + std::string(2 * (static_cast<std::size_t>(size) - 1), '"') + "\"\r\n");
    }
}

TEST(CsvWriter, ExportStreamsBlocksAndStops) {
    const RecordLayout layout = recordLayoutOf({{ushortTypeIndex, 0, "N"}});
    const RecordFormat format(layout);
    std::string file(3000000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 256);
    std::string out;
    std::vector<std::int64_t> betweens;
    const auto read = [&](std::int64_t position, std::span<unsigned char> bytes) {
        ASSERT_LE(position - 1 + static_cast<std::int64_t>(bytes.size()), static_cast<std::int64_t>(file.size()));
        std::memcpy(bytes.data(), file.data() + position - 1, bytes.size());
    };
    const auto write = [&](std::string_view text) { out.append(text); };
    EXPECT_EQ(exportCsv(format, {}, 3000000, read, write, [&](std::int64_t done) {
                  betweens.push_back(done);
                  return true;
              }),
              3000000);
    EXPECT_EQ(out.substr(0, 23), "RECORD,N\r\n1,0\r\n2,1\r\n3,2");
    EXPECT_EQ(out.substr(out.size() - 15), "\r\n3000000,191\r\n");
    EXPECT_EQ(betweens, (std::vector<std::int64_t>{1048576, 2097152, 3000000}));
    // Stopped after the first block: what was made of it is written, nothing after it.
    out.clear();
    const std::int64_t written = exportCsv(format, {}, 3000000, read, write, [](std::int64_t) { return false; });
    EXPECT_EQ(written, 1048576);
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    EXPECT_NE(out.find("\r\n" + std::to_string(written) + ","), std::string::npos);
    EXPECT_EQ(out.find("\r\n" + std::to_string(written + 1) + ","), std::string::npos);
    // An empty file: the header alone.
    out.clear();
    EXPECT_EQ(exportCsv(format, {}, 0, read, write, [](std::int64_t) { return true; }), 0);
    EXPECT_EQ(out, "RECORD,N\r\n");
}

}  // namespace
