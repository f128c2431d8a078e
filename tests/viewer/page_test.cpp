// drawPage on the screen model: the worked example, short pages and their blank rows, a page
// that fills row 23, the last byte alone, headers that get shorter, and a file that shrank.
#include "viewer/page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "state/files.h"
#include "viewer_fixture.h"

namespace {

const std::string worked = "Hello, world!\r\n0123456789";

std::string pad(const std::string& text) { return text + blanks(80 - text.size()); }

// What the longest page could leave on rows 2 to 23: a header with ten-digit numbers and
// dump rows of 78 columns.
void leftOverPage(ViewerRig& rig) {
    for (int r = 2; r <= 23; ++r) {
        rig.console.setCursor(r, 1, std::nullopt);
        rig.console.writeText(r == 2 ? pageHeader(1234567890, 1234568288, 1234568288) : std::string(78, '#'));
    }
}

TEST(Page, WorkedExample) {
    ViewerRig rig(worked);
    rig.asViewer();
    leftOverPage(rig);
    drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console);
    EXPECT_EQ(rig.row(2), pad("Starting Byte =  1                     Ending Byte =  25"));
    EXPECT_EQ(rig.row(2).substr(39, 14), "Ending Byte = ");
    EXPECT_EQ(rig.row(3), pad(" 48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 30 31 32 33  Hello, world!  0123"));
    EXPECT_EQ(rig.row(4), pad(" 34 35 36 37 38 39" + blanks(39) + "  456789"));
    for (int r = 5; r <= 23; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << "row " << r;
    EXPECT_EQ(rig.console.screen().cursorRow(), 24);
    EXPECT_EQ(rig.console.screen().cursorColumn(), 1);
    EXPECT_FALSE(rig.console.screen().cursorVisible());
    // The transcript carries the header and the rows as they were written.
    EXPECT_NE(rig.display.transcript.find("Starting Byte =  1                     Ending Byte =  25           \n"),
              std::string::npos);
}

struct ShortPage {
    const char* what;
    std::size_t fileSize;
    std::int64_t pageStart;
    const char* header;
    int lastDumpRow;  // rows after it through 23 are blank
};

TEST(Page, RowsAndBlankRows) {
    const ShortPage cases[] = {
        {"one byte", 1, 1, "Starting Byte =  1                     Ending Byte =  1 ", 3},
        {"last byte ends row 5", 57, 1, "Starting Byte =  1                     Ending Byte =  57 ", 5},
        {"full page in a 399-byte file", 399, 1, "Starting Byte =  1                     Ending Byte =  399 ", 23},
        {"first page of 1000", 1000, 1, "Starting Byte =  1                     Ending Byte =  399 ", 23},
        {"End page of 1000", 1000, 602, "Starting Byte =  602                   Ending Byte =  1000 ", 23},
        {"Down from 600", 1000, 619, "Starting Byte =  619                   Ending Byte =  1000 ", 23},
        {"pageStart at the last byte", 1000, 1000, "Starting Byte =  1000                  Ending Byte =  1000 ", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = countingBytes(c.fileSize);
        ViewerRig rig(bytes);
        rig.asViewer(c.pageStart);
        leftOverPage(rig);
        rig.console.setCursor(24, 1, std::nullopt);
        rig.console.writeText(std::string(80, '#'));
        rig.console.setCursor(2, 1, std::nullopt);
        drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console);
        EXPECT_EQ(rig.row(2), pad(std::string(c.header) + blanks(10)));
        std::int64_t pos = c.pageStart;
        for (int r = 3; r <= c.lastDumpRow; ++r) {
            std::string hex, shown;
            for (int slot = 0; slot < 19; ++slot, ++pos) {
                if (pos > static_cast<std::int64_t>(c.fileSize)) {
                    hex += "   ";
                    shown += ' ';
                    continue;
                }
                const auto b = static_cast<unsigned char>(bytes[pos - 1]);
                char pair[4];
                std::snprintf(pair, sizeof pair, " %02X", b);
                hex += pair;
                shown += b < 32 ? ' ' : static_cast<char>(b);
            }
            EXPECT_EQ(rig.row(r), pad(hex + "  " + shown)) << "row " << r;
        }
        for (int r = c.lastDumpRow + 1; r <= 23; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << "row " << r;
        // Row 24 belongs to the prompts: a full page does not write on it.
        EXPECT_EQ(rig.row(24), std::string(80, '#'));
        EXPECT_EQ(rig.console.screen().cursorRow(), 24);
        EXPECT_EQ(rig.console.screen().cursorColumn(), 1);
    }
}

TEST(Page, ShorterHeaderLeavesNoStrayDigits) {
    ViewerRig rig(countingBytes(1000));
    rig.asViewer(602);
    drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console);
    rig.console.setScrollWindow(2, 24);
    rig.view.pageStart = 1;
    drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console);
    EXPECT_EQ(rig.row(2), pad("Starting Byte =  1                     Ending Byte =  399 "));
}

TEST(Page, HeadersOfAnyFileLeaveNoStrayCharacters) {
    // The widest header of a file, then the narrowest written over it.
    for (const std::int64_t fileLength : {std::int64_t{1000}, std::int64_t{99'999'999'999}, std::int64_t{1'000'000'000'398},
                                          std::int64_t{123'456'789'012'345'678}, INT64_MAX}) {
        SCOPED_TRACE(fileLength);
        std::string row = blanks(80);
        const auto overlay = [&row](const std::string& header) {
            ASSERT_LE(header.size(), row.size());
            row.replace(0, header.size(), header);
        };
        overlay(pageHeader(fileLength - 398, fileLength, fileLength));
        const std::string shortest = pageHeader(1, 399, fileLength);
        overlay(shortest);
        EXPECT_EQ(row.substr(shortest.size()), blanks(80 - shortest.size())) << row;
        EXPECT_EQ(shortest.substr(0, 58), "Starting Byte =  1                     Ending Byte =  399 ");
    }
}

TEST(Page, HeaderLayoutForLargePositions) {
    EXPECT_EQ(pageHeader(8589934193, 8589934591, 8589934591),
              "Starting Byte =  8589934193            Ending Byte =  8589934591           ");
    // The longest first number that still leaves "Ending Byte" in column 40.
    EXPECT_EQ(pageHeader(12345678901, 12345679299, 12345679299).substr(39, 14), "Ending Byte = ");
    // Numbers no file reaches still give one row of at most 80 columns with both numbers.
    const std::string huge = pageHeader(INT64_MAX - 398, INT64_MAX, INT64_MAX);
    EXPECT_LE(huge.size(), 80u);
    EXPECT_NE(huge.find(" 9223372036854775409 "), std::string::npos);
    EXPECT_NE(huge.find("Ending Byte =  9223372036854775807 "), std::string::npos);
}

TEST(Page, FileThatShrankFailsBeforeAnythingIsWritten) {
    ViewerRig rig(countingBytes(1000));
    rig.asViewer(602);
    drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console);
    const std::string before = rig.row(2) + rig.row(3) + rig.row(23);
    ASSERT_EQ(::truncate(rig.path.c_str(), 900), 0);
    rig.console.setScrollWindow(2, 24);
    rig.view.pageStart = 550;
    EXPECT_THROW(drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console), FileError);
    EXPECT_EQ(rig.row(2) + rig.row(3) + rig.row(23), before);
    // A page that lies wholly before the new end is still drawn.
    rig.view.pageStart = 1;
    drawPage(*rig.state.files.input, rig.view.pageStart, rig.state.fileLength, rig.console);
    EXPECT_EQ(rig.row(2), pad("Starting Byte =  1                     Ending Byte =  399 "));
}

}  // namespace
