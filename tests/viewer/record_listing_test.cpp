// Records on paper: a table listing whole, the single format where the table is wider than the
// printer, blocks and sheets counted in records, the partial record's note, R's questions in
// records, and S stopping a record listing.
#include "viewer/record_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/find_reply_reader.h"
#include "viewer/record_screen.h"
#include "viewer/step_runner.h"
#include "viewer/viewer.h"
#include "viewer_fixture.h"

namespace {

// The bundled orders: ID INTEGER, QTY USHORT, PRICE SINGLE, NAME STRING * 12 (19 bytes), six
// records and a seventh cut after five bytes.
RecordLayout orders() {
    return recordLayoutOf({{integerTypeIndex, 0, "ID"}, {ushortTypeIndex, 0, "QTY"}, {singleTypeIndex, 0, "PRICE"},
                           {stringTypeIndex, 12, "NAME"}});
}

std::string ordersBytes() {
    struct Order {
        short id;
        unsigned char qty;
        float price;
        const char* name;
    } rows[] = {{1, 3, 12.5f, "OLD STOCK"}, {2, 10, 3.2f, "GOLDEN PEAR"}, {3, 1, 7.0f, "BOLD TEA"},
                {4, 250, 0.99f, "old tea"},  {5, 0, -1.5f, "RETURNED"},    {6, 255, 100.0f, "BULK"}};
    std::string bytes;
    for (const Order& o : rows) {
        std::string record(19, '\0');
        std::memcpy(record.data(), &o.id, 2);
        record[2] = static_cast<char>(o.qty);
        std::memcpy(record.data() + 3, &o.price, 4);
        std::memcpy(record.data() + 7, o.name, std::strlen(o.name));
        bytes += record;
    }
    return bytes + std::string("\x07\x00\x02\x00\x00", 5);
}

struct ListingRig : ViewerRig {
    ListingRig() : ViewerRig(ordersBytes(), "ORDERS.DAT") {
        state.inName = "ORDERS.DAT";
        state.recordLayout = orders();
        asViewer();
        display.type({});
    }
    void print(std::int64_t first, std::int64_t last, FieldTextOptions options = {}) {
        const RecordFormat format(state.recordLayout);
        printRecords(state, view, console, steps, format, options, first, last);
    }
    std::ostringstream diagnostics;
    StepRunner steps{console, diagnostics, state.inName};
};

// The printed bytes with CR LF as "\n" and the form feed as "<FF>".
std::string shown(const std::string& printed) {
    std::string text;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n') continue;
        if (printed[i] == '\f') {
            text += "<FF>";
            continue;
        }
        text += printed[i];
    }
    return text;
}

TEST(RecordListing, ATableSheet) {
    ListingRig rig;
    rig.print(1, 7);
    EXPECT_EQ(shown(rig.printer.bytes), R"(
Input File = ORDERS.DAT

Starting Record =  1 Ending Record =  7 
Record     ID QTY           PRICE NAME
    1       1   3            12.5 OLD STOCK
    2       2  10             3.2 GOLDEN PEAR
    3       3   1               7 BOLD TEA
    4       4 250            0.99 old tea
    5       5   0            -1.5 RETURNED
    6       6 255             100 BULK
    7*      7   2
Record  7 has  5 of  19 bytes
<FF>)");
}

TEST(RecordListing, TheSingleFormatWhereATableRowIsWiderThanThePrinter) {
    ListingRig rig;
    rig.console.setPrinterWidth(44);  // the table row needs 46
    rig.print(6, 7, {.mbf = false, .rawHex = false});
    EXPECT_EQ(shown(rig.printer.bytes), R"(
Input File = ORDERS.DAT

Starting Record =  6 Ending Record =  7 
   # Name Type Offset Value
Record =  6 of  7   Starting Byte =  96 
 Ending Byte =  114
   1 ID INTEGER      1 6
   2 QTY USHORT      3 255
   3 PRICE SINGLE      4 100
   4 NAME STRING * 12      8 BULK
Record =  7 of  7   Starting Byte =  115 
 Ending Byte =  119
   1 ID INTEGER      1 7
   2 QTY USHORT      3 2
   3 PRICE SINGLE      4 (cut)
   4 NAME STRING * 12      8
Record  7 has  5 of  19 bytes
<FF>)");
}

TEST(RecordListing, BlocksAndSheetsCountRecords) {
    // Page size 10: seven records a block (the empty line, the header and the headings take
    // three lines); a sheet of 20 lines takes one block. Hex bytes widen the table.
    ListingRig rig;
    rig.view.pageSize = 10;
    rig.view.printerLength = 20;
    rig.console.setPrinterWidth(132);
    rig.print(1, 7, {.mbf = false, .rawHex = true});
    const std::string text = shown(rig.printer.bytes);
    EXPECT_NE(text.find("Starting Record =  1 Ending Record =  6 \n"), std::string::npos) << text;
    // The partial record and its note take the next block, on the next sheet.
    EXPECT_NE(text.find("<FF>\nInput File = ORDERS.DAT\n\nStarting Record =  7 Ending Record =  7 \n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    7* 07 00 02  00 00\nRecord  7 has  5 of  19 bytes\n<FF>"), std::string::npos) << text;
}

TEST(RecordListing, RAsksForRecordsAndSStops) {
    ListingRig rig;
    rig.display.typeEach("DR0\r8\r2\r1\r3\rQ");
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_NE(rig.display.transcript.find("Enter Start Record >0\nEnter Start Record >8\nEnter Start Record >2\n"
                                          "Start Record =  2 Last Record =  7 \nEnter End Record >1\n"
                                          "Start Record =  2 Last Record =  7 \nEnter End Record >3\n"),
              std::string::npos)
        << rig.display.transcript;
    EXPECT_NE(shown(rig.printer.bytes).find("Starting Record =  2 Ending Record =  3 \n"), std::string::npos);
    // S during a record listing: "Printing Aborted" after the lines already printed.
    ListingRig stopped;
    stopped.display.pollAnswers = {std::nullopt, std::nullopt, std::nullopt, ch('s')};
    stopped.print(1, 7);
    const std::string text = shown(stopped.printer.bytes);
    EXPECT_NE(text.find("Printing Aborted\n<FF>"), std::string::npos) << text;
    EXPECT_EQ(text.find("RETURNED"), std::string::npos) << text;
}

}  // namespace
