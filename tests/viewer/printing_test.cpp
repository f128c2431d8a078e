// printRange against a printer in memory: the worked example byte for byte, the sheet and block
// layout for a table of settings, stopping with S, and the repetition of failed steps.
#include "viewer/printing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "state/files.h"
#include "viewer/step_runner.h"
#include "viewer_fixture.h"

namespace {

// The dump line of bytes first..last of the counting file as paper shows it.
std::string paperLine(std::int64_t first, std::int64_t last, int width) {
    // A byte takes four columns, three of hex and one of text, and two more separate the halves.
    // Width 80 gives 80 / 4 - 1 = 19 bytes, so a line is 19 * 4 + 2 = 78 columns long.
    const int perLine = width / 4 - 1;
    std::string hex, shown;
    for (std::int64_t p = first; p < first + perLine; ++p) {
        // Slots past the end of the range are filled with spaces in both halves, so the text
        // column of a short last line starts where it does on a full one.
        if (p > last) {
            hex += "   ";
            shown += ' ';
            continue;
        }
        // Positions count from 1 and the counting file starts with the value 0, repeating after
        // 256 bytes. Position 989 therefore holds 988 % 256 = 220, shown as DC.
        const auto b = static_cast<unsigned char>((p - 1) % 256);
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02X", b);
        hex += pair;
        // Paper shows spaces for 127 to 159 as well as for the values below 32; the expected rows
        // in the screen test blank just the values below 32.
        shown += b < 32 || (b >= 127 && b <= 159) ? ' ' : static_cast<char>(b);
    }
    return hex + "  " + shown;
}

// Takes the range of one block, since no header is put between the lines. The true end is handed
// to paperLine so that it can pad the last line: 723 to 1000 at width 80 gives 15 lines, the last
// with 12 bytes.
std::string dumpLines(std::int64_t first, std::int64_t last, int width) {
    std::string out;
    const int perLine = width / 4 - 1;
    for (std::int64_t p = first; p <= last; p += perLine) out += paperLine(p, last, width) + "\r\n";
    return out;
}

// The printed bytes as a list of line kinds: E empty, I sheet header, "H a-b" block header,
// "Dn" a dump line of n bytes, A aborted, F a form feed.
std::vector<std::string> layoutOf(const std::string& printed) {
    std::vector<std::string> kinds;
    std::size_t at = 0;
    while (at < printed.size()) {
        // A form feed has no line end of its own, so it is taken before the search for CR LF;
        // otherwise it would be read as the start of the next sheet's first line.
        if (printed[at] == '\f') {
            kinds.push_back("F");
            ++at;
            continue;
        }
        const std::size_t end = printed.find("\r\n", at);
        // Text without a CR LF gets a kind that no expected layout contains, so a lost line end
        // fails the comparison and shows the text in the message.
        if (end == std::string::npos) {
            kinds.push_back("unterminated: " + printed.substr(at));
            break;
        }
        // The line kinds are tried in order, and a dump line is what remains when the other tests
        // fail.
        const std::string text = printed.substr(at, end - at);
        at = end + 2;
        long long a = 0, b = 0;
        if (text.empty()) {
            kinds.push_back("E");
        } else if (text.rfind("Input File = ", 0) == 0) {
            kinds.push_back("I");
        } else if (std::sscanf(text.c_str(), "Starting Byte = %lld Ending Byte = %lld", &a, &b) == 2) {
            kinds.push_back("H " + std::to_string(a) + "-" + std::to_string(b));
        } else if (text == "Printing Aborted") {
            kinds.push_back("A");
        } else {
            // Counts cells made of a space and two hex digits. The count stops at the padding of a
            // short line, or at the second of the two spaces before the text, so hex digits in the
            // text half are not counted.
            std::size_t n = 0;
            while (3 * n + 2 < text.size() && text[3 * n] == ' ' && std::isxdigit(static_cast<unsigned char>(text[3 * n + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[3 * n + 2])))
                ++n;
            kinds.push_back("D" + std::to_string(n));
        }
    }
    return kinds;
}

std::string trimmedRow(std::string row) {
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and the result is empty.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

std::vector<std::string> repeat(int n, const std::string& kind) { return std::vector<std::string>(n, kind); }

// Flattens the parts into one list, so that a layout can be written as sheet heads, runs of dump
// lines and single kinds next to each other.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The viewer fixture over a counting file of the given size, with what printRange needs besides.
// Tests change the printer, the display and the view after construction and then call print.
struct PrintRig : ViewerRig {
    explicit PrintRig(std::size_t size) : ViewerRig(countingBytes(size)) {
        asViewer();
        // Starts the key script with an empty batch; several tests push keys into batches.front()
        // while the listing runs.
        display.type({});
    }
    void print(std::int64_t first, std::int64_t last) { printRange(state, view, console, steps, first, last); }
    // Must be declared before steps: members are built in declaration order, and steps is given
    // this stream.
    std::ostringstream diagnostics;
    StepRunner steps{console, diagnostics, state.inName};
};

TEST(Printing, WorkedExampleSheet) {
    PrintRig rig(1000);
    rig.print(1, 1000);
    // The 1000 bytes fall into blocks of 19 lines of 19 bytes, 361 bytes each, and a last block of
    // 278. The three blocks share one sheet, so the input file name appears once and the form feed
    // comes at the very end.
    const std::string expected = "\r\nInput File = DATA.BIN\r\n"
                                 "\r\nStarting Byte =  1 Ending Byte =  361 \r\n" +
                                 dumpLines(1, 361, 80) + "\r\nStarting Byte =  362 Ending Byte =  722 \r\n" +
                                 dumpLines(362, 722, 80) + "\r\nStarting Byte =  723 Ending Byte =  1000 \r\n" +
                                 dumpLines(723, 1000, 80) + "\f";
    EXPECT_EQ(rig.printer.bytes, expected);
    // Two lines of sheet header, two blocks of 2 + 19 lines and one of 2 + 15 make 2 + 42 + 17 =
    // 61, and the form feed is one more entry.
    EXPECT_EQ(layoutOf(rig.printer.bytes).size(), 61u + 1u);
    // The last 81 bytes are a dump line of 78 columns, its CR LF and the form feed. The line
    // starts at position 989 and has 12 bytes, leaving 7 of the 19 slots blank.
    EXPECT_EQ(rig.printer.bytes.substr(rig.printer.bytes.size() - 81),
              " DC DD DE DF E0 E1 E2 E3 E4 E5 E6 E7" + blanks(21) + "  \xDC\xDD\xDE\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7" +
                  blanks(7) + "\r\n\f");
}

TEST(Printing, LeavesTheViewerAsItWas) {
    PrintRig rig(1000);
    // The page start lies outside the printed range 100 to 200, so a listing that moved the page
    // to what it prints would be noticed.
    rig.view.pageStart = 602;
    rig.console.setCursor(24, 1, std::nullopt);
    std::vector<std::string> before;
    for (int r = 1; r <= 23; ++r) before.push_back(rig.row(r));
    int sends = 0;
    // Runs at deliveries, while the listing is in progress; this is the one place where the
    // message on row 24 can be checked, as the row is blank again when print returns.
    rig.printer.onDeliver = [&](int) {
        ++sends;
        EXPECT_EQ(rig.row(24), "Printing... (Press 'S' to Stop)" + blanks(49));
    };
    rig.print(100, 200);
    // Without this the check inside onDeliver could pass by never having run.
    EXPECT_GT(sends, 0);
    EXPECT_EQ(rig.view.pageStart, 602);
    EXPECT_EQ(rig.state.fileLength, 1000);
    EXPECT_EQ(rig.console.printerWidth(), 80);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(rig.row(r), before[r - 1]) << "row " << r;
    EXPECT_EQ(rig.row(24), blanks(80));
    EXPECT_EQ(rig.row(25), blanks(80));
    EXPECT_EQ(rig.console.screen().windowTop(), 2);
    EXPECT_EQ(rig.console.screen().windowBottom(), 24);
    EXPECT_NE(rig.display.transcript.find("Printing... (Press 'S' to Stop)\n"), std::string::npos);
}

TEST(Printing, SheetAndBlockLayout) {
    const auto sheetHead = std::vector<std::string>{"E", "I"};
    // One setting of printer width, sheet length and page size with a range, and the layout it
    // must give. pageSizeAfter is the page size left in the view, which the listing may lower.
    struct Case {
        const char* what;
        int width, length, pageSize;
        std::int64_t first, last;
        std::vector<std::string> layout;
        int pageSizeAfter;
    };
    // A page size counts the empty line and the header of a block, so 21 gives 19 dump lines.
    // Three such blocks and the two head lines take 65 of 66 lines, which is why byte 1084 opens a
    // second sheet. A page size of 30 on a 20-line sheet becomes 20: 18 lines of 19 bytes, ending
    // at 342. Ranges that end exactly on a block or sheet boundary get no empty block or sheet
    // after them.
    const Case cases[] = {
        {"one byte", 80, 66, 21, 5, 5, join({sheetHead, {"E", "H 5-5", "D1", "F"}}), 21},
        {"ends on the last line of a block", 80, 66, 21, 1, 361,
         join({sheetHead, {"E", "H 1-361"}, repeat(19, "D19"), {"F"}}), 21},
        {"ends on the last line of a sheet", 80, 66, 21, 1, 1083,
         join({sheetHead, {"E", "H 1-361"}, repeat(19, "D19"), {"E", "H 362-722"}, repeat(19, "D19"),
               {"E", "H 723-1083"}, repeat(19, "D19"), {"F"}}),
         21},
        {"one byte onto a second sheet", 80, 66, 21, 1, 1084,
         join({sheetHead, {"E", "H 1-361"}, repeat(19, "D19"), {"E", "H 362-722"}, repeat(19, "D19"),
               {"E", "H 723-1083"}, repeat(19, "D19"), {"F"}, sheetHead, {"E", "H 1084-1084", "D1", "F"}}),
         21},
        {"page size above the sheet length is lowered", 80, 20, 30, 1, 400,
         join({sheetHead, {"E", "H 1-342"}, repeat(18, "D19"), {"F"}, sheetHead, {"E", "H 343-400"},
               repeat(3, "D19"), {"D1", "F"}}),
         20},
        {"page size above length - 3: one block a sheet", 80, 22, 21, 1, 400,
         join({sheetHead, {"E", "H 1-361"}, repeat(19, "D19"), {"F"}, sheetHead, {"E", "H 362-400"},
               repeat(2, "D19"), {"D1", "F"}}),
         21},
        {"width 40", 40, 66, 10, 1, 100,
         join({sheetHead, {"E", "H 1-72"}, repeat(8, "D9"), {"E", "H 73-100"}, repeat(3, "D9"), {"D1", "F"}}), 10},
        {"width 132", 132, 66, 21, 1, 620,
         join({sheetHead, {"E", "H 1-608"}, repeat(19, "D32"), {"E", "H 609-620", "D12", "F"}}), 21},
        {"width 255", 255, 66, 12, 1, 700,
         join({sheetHead, {"E", "H 1-620"}, repeat(10, "D62"), {"E", "H 621-700", "D62", "D18", "F"}}), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrintRig rig(2000);
        rig.console.setPrinterWidth(c.width);
        rig.view.printerLength = c.length;
        rig.view.pageSize = c.pageSize;
        rig.print(c.first, c.last);
        EXPECT_EQ(layoutOf(rig.printer.bytes), c.layout);
        // The lowered page size is kept in the view after the listing, while the printer width
        // must come back as it was set.
        EXPECT_EQ(rig.view.pageSize, c.pageSizeAfter);
        EXPECT_EQ(rig.console.printerWidth(), c.width);
    }
}

TEST(Printing, BlockHeaderItemsAtNarrowWidths) {
    // Four items: the two labels and the two numbers, each breaking the line on its own.
    struct Case {
        const char* what;
        int width, pageSize;
        std::int64_t first, last;
        // The expected bytes follow from adding up the items. At width 40, the label and number
        // for 10000 take 23 columns and the second label 14, making 37; the 7 columns of the last
        // number no longer fit and move down. With 100 and 171 the sum is exactly 40: the full
        // line already ends itself, and the header's own line end then leaves an empty line.
        std::string header;
    } cases[] = {
        {"fits at 40", 40, 21, 1, 1000, "Starting Byte =  1 Ending Byte =  171 \r\n"},
        {"the last number moves down alone", 40, 21, 10000, 10100, "Starting Byte =  10000 Ending Byte = \r\n 10100 \r\n"},
        {"the label moves down with its number", 40, 21, 1000000000, 1000000009,
         "Starting Byte =  1000000000 \r\nEnding Byte =  1000000009 \r\n"},
        {"exactly 40 columns leave an empty line", 40, 10, 100, 1000, "Starting Byte =  100 Ending Byte =  171 \r\n\r\n"},
        {"exactly 44 columns leave an empty line", 44, 21, 10000, 10100,
         "Starting Byte =  10000 Ending Byte =  10100 \r\n\r\n"},
        {"80 columns", 80, 21, 1000000000, 1000000009, "Starting Byte =  1000000000 Ending Byte =  1000000009 \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig("");
        // Extending the empty file gives zero bytes without writing them, so positions of ten
        // digits exist at little cost, and the first dump cell is known to be 00.
        ASSERT_EQ(::truncate(rig.path.c_str(), 1'000'000'100), 0);
        rig.state.files.input = InputFile::open(rig.path);
        rig.asViewer();
        rig.display.type({});
        rig.console.setPrinterWidth(c.width);
        rig.view.pageSize = c.pageSize;
        std::ostringstream diagnostics;
        StepRunner steps(rig.console, diagnostics);
        printRange(rig.state, rig.view, rig.console, steps, c.first, c.last);
        // Used for its length alone. The last CR LF is the empty line that opens the block, so the
        // comparison starts at the block header.
        const std::string sheetHead = "\r\nInput File = DATA.BIN\r\n\r\n";
        // The three extra characters are the first dump cell. They show that the dump follows
        // directly, with no empty line beyond those in the expected header.
        EXPECT_EQ(rig.printer.bytes.substr(sheetHead.size(), c.header.size() + 3), c.header + " 00");
    }
}

TEST(Printing, DumpLinesFitEveryPrinterWidth) {
    // A dump line never reaches the width, so the printer never adds an empty line after it.
    for (int width = 40; width <= 255; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int perLine = width / 4 - 1;
        PrintRig rig(1000);
        rig.console.setPrinterWidth(width);
        // One whole line and a second that is a byte short, so the padding of the last slot is
        // tried at each width; at width 80 that is bytes 1 to 37.
        const std::int64_t last = 2 * perLine - 1;
        rig.print(1, last);
        std::vector<std::string> layout = {"E", "I", "E", "H 1-", "D", "D", "F"};
        layout[3] += std::to_string(last);
        layout[4] += std::to_string(perLine);
        layout[5] += std::to_string(perLine - 1);
        // An empty line added by the printer would appear as an extra "E" between the dump lines.
        EXPECT_EQ(layoutOf(rig.printer.bytes), layout);
        const std::string second = paperLine(perLine + 1, last, width);
        EXPECT_NE(rig.printer.bytes.find(second), std::string::npos);
    }
}

// A file of `size` bytes, sparse but for counting bytes at its start and its end, so that a
// listing's positions can have many digits.
void makeSparseCounting(const std::string& path, std::int64_t size) {
    const std::string head = countingBytes(3000);
    writeBytes(path, head);
    // ASSERT_EQ can be used because this function returns void; a failure leaves this helper, and
    // the calling test goes on.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    // Both in and out are needed: opened with out alone, the file would be emptied and the first
    // counting bytes and the length lost.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(size - 3000);
    file.write(head.data(), static_cast<std::streamsize>(head.size()));
}

// Dump lines written straight into the printer's room give the very bytes of the general layout
// (a printer without room, as the other tests here use): for widths with the longest and the
// shortest dump line for their byte count, blocks and sheets of several sizes, ranges ending on
// a whole line, one byte after it and one byte before it, positions of thirteen digits, and room
// given always, now and then, or every other time while deliveries fail and are repeated.
TEST(Printing, LinesWrittenInPlaceAreTheGeneralLayoutsBytes) {
    constexpr std::int64_t size = 1'000'000'003'000;
    struct Setting {
        int width, length, pageSize;
    } settings[] = {{40, 66, 21}, {41, 20, 10}, {43, 255, 255}, {44, 22, 21}, {79, 21, 20},
                    {80, 66, 21}, {81, 20, 20}, {132, 30, 12},  {254, 66, 21}, {255, 25, 24}};
    // given decides, from the number passed to it, whether the printer offers room. failFrom and
    // failCount become the first failing delivery and the number of failures.
    struct Room {
        const char* what;
        std::function<bool(int)> given;
        int failFrom, failCount;
    } rooms[] = {
        {"always", [](int) { return true; }, 0, 0},
        {"every third refused", [](int reserve) { return reserve % 3 != 0; }, 0, 0},
        // Deliveries 1 to 8 are the headers: the deliveries of the first dump lines, made in
        // place and sent in turn, fail and are repeated.
        {"deliveries failing", [](int reserve) { return reserve % 2 == 1; }, 9, 2},
    };
    for (const auto& setting : settings) {
        const std::int64_t perLine = setting.width / 4 - 1;
        // Bytes in a full block, with the page size first lowered to the sheet length as the
        // listing does. For width 132, length 30 and page size 12 that is 10 lines of 32 bytes,
        // 320.
        const std::int64_t block = (std::min(setting.pageSize, setting.length) - 2) * perLine;
        // Some of these ranges are longer than the 3000 counting bytes at either end and run on
        // into the hole, where the bytes are zero. That does no harm, as one listing is compared
        // with another and not with paperLine.
        const std::pair<std::int64_t, std::int64_t> ranges[] = {
            {1, 1},
            {1, perLine},
            {1, perLine + 1},
            {2, block},
            {7, 3 * block + perLine - 1},
            {1, 3000},
            {size - 2999, size},
            {size - block * 2 - 5, size - 1},
        };
        for (const auto& [first, last] : ranges) {
            // Prints the range on a fresh rig and returns the bytes with the number of lines
            // committed in place. A null room leaves the printer without room, which gives the
            // reference listing.
            const auto listing = [&](const Room* room) {
                // The rig starts over an empty file, which is then replaced at the same path and
                // opened again before anything is printed.
                PrintRig rig(0);
                makeSparseCounting(rig.path, size);
                rig.state.files.input = InputFile::open(rig.path);
                rig.asViewer();
                rig.console.setPrinterWidth(setting.width);
                rig.view.printerLength = setting.length;
                rig.view.pageSize = setting.pageSize;
                if (room) {
                    rig.printer.room = room->given;
                    rig.printer.from = room->failFrom;
                    rig.printer.count = room->failCount;
                }
                rig.print(first, last);
                return std::pair(rig.printer.bytes, rig.printer.commits);
            };
            const auto [general, none] = listing(nullptr);
            // Proves that the reference really came from the general layout; otherwise the
            // comparison below could set the in-place path against itself.
            ASSERT_EQ(none, 0);
            for (const Room& room : rooms) {
                SCOPED_TRACE("width " + std::to_string(setting.width) + ", length " + std::to_string(setting.length) +
                             ", page size " + std::to_string(setting.pageSize) + ", bytes " + std::to_string(first) +
                             "-" + std::to_string(last) + ", room " + room.what);
                const auto [inPlace, commits] = listing(&room);
                EXPECT_EQ(inPlace, general);
                // The number of lines, rounded up: bytes 1 to 20 at width 80 give 19 / 19 + 1 = 2.
                const auto lines = (last - first) / perLine + 1;
                // Every dump line goes in place when room is always given.
                if (&room == &rooms[0]) {
                    EXPECT_EQ(commits, lines);
                } else {
                    // How many lines go in place depends on the refusals, but there must be some,
                    // or the equal bytes would say nothing about that path.
                    EXPECT_GT(commits, 0);
                }
            }
        }
    }
}

TEST(Printing, SheetOfPageSizeAndLengthTwenty) {
    PrintRig rig(2000);
    rig.view.printerLength = 20;
    rig.view.pageSize = 20;
    rig.print(1, 1000);
    const auto layout = layoutOf(rig.printer.bytes);
    const auto firstFeed = std::find(layout.begin(), layout.end(), "F");
    // Two head lines and one block of 20 lines come before the first form feed, so its index is
    // 22. The block is printed whole although the head takes the sheet past its length of 20.
    EXPECT_EQ(firstFeed - layout.begin(), 22);
}

TEST(Printing, WidthOf255DumpLinesOf250Columns) {
    PrintRig rig(100);
    rig.console.setPrinterWidth(255);
    rig.print(1, 100);
    // The leading CR LF ties the first dump line to a line start, and the trailing one followed by
    // the form feed shows that nothing comes after the padded second line.
    EXPECT_NE(rig.printer.bytes.find("\r\n" + paperLine(1, 62, 255) + "\r\n" + paperLine(63, 100, 255) + "\r\n\f"),
              std::string::npos);
    EXPECT_EQ(paperLine(1, 62, 255).size(), 250u);
}

TEST(Printing, StopKeyWaitingBeforeTheListing) {
    for (char stop : {'S', 's'}) {
        PrintRig rig(1000);
        rig.display.pollAnswers = {ch(stop)};
        // Taken before the listing and compared after it: a stop key that is already waiting must
        // keep even the "Printing..." message from being shown.
        const std::string transcript = rig.display.transcript;
        rig.print(1, 1000);
        EXPECT_EQ(rig.printer.bytes, "");
        EXPECT_EQ(rig.display.transcript, transcript);
        EXPECT_EQ(rig.console.screen().windowTop(), 2);
    }
    // Any other waiting key is taken and changes nothing.
    PrintRig rig(10);
    rig.display.pollAnswers = {ch('x')};
    rig.print(1, 10);
    EXPECT_EQ(layoutOf(rig.printer.bytes), join({{"E", "I", "E", "H 1-10", "D10", "F"}}));
}

TEST(Printing, StopKeyDuringTheListing) {
    PrintRig rig(1000);
    // The answers to successive polls for a key, nullopt meaning none. The x in third place
    // changes nothing; the s in sixth place is met when four dump lines are out. The listing then
    // ends with the abort line and a form feed, so the sheet is still ejected.
    rig.display.pollAnswers = {std::nullopt, std::nullopt, ch('x'), std::nullopt, std::nullopt, ch('s')};
    rig.print(1, 1000);
    EXPECT_EQ(layoutOf(rig.printer.bytes), join({{"E", "I", "E", "H 1-361"}, repeat(4, "D19"), {"A", "F"}}));
    EXPECT_FALSE(rig.steps.listingLost());  // stopped, not lost
    EXPECT_EQ(rig.view.pageStart, 1);
    EXPECT_EQ(rig.state.fileLength, 1000);
    EXPECT_EQ(rig.row(24), blanks(80));
    EXPECT_EQ(rig.console.screen().windowTop(), 2);
}

TEST(Printing, RefusedLinesAreSentAgainOnce) {
    // An undisturbed listing is the reference: equal bytes show that a repeated delivery neither
    // loses nor doubles a piece.
    PrintRig clean(1000);
    clean.print(1, 1000);
    // Failures at 1 and 5 hit the headers, which are deliveries 1 to 8; 30 and 65 come later in
    // the listing.
    for (int from : {1, 5, 30, 65}) {
        SCOPED_TRACE("failures from delivery " + std::to_string(from));
        PrintRig rig(1000);
        rig.printer.from = from;
        rig.printer.count = 3;
        // Row 25 names the reason and the way out while the printer fails, and is blank again
        // once it has taken the line.
        rig.display.onPause = [&](int) {
            EXPECT_EQ(rig.row(25), "Printer not ready: printer not ready (Esc gives up)" + blanks(29));
            return false;
        };
        rig.printer.onDeliver = [&](int delivery) {
            // Repeated attempts count as deliveries too. With from = 5, attempts 5 to 7 fail and 8
            // succeeds, and during 8 the message may still be on the row, so it must be blank from
            // 9 on.
            if (delivery > from + 3) {
                EXPECT_EQ(rig.row(25), blanks(80));
            }
        };
        rig.print(1, 1000);
        EXPECT_EQ(rig.printer.bytes, clean.printer.bytes);
        EXPECT_EQ(rig.display.pauses, 3);
        EXPECT_EQ(rig.diagnostics.str(), "");
    }
}

TEST(Printing, EscapeGivesUpAndEndsTheListing) {
    PrintRig rig(1000);
    rig.view.pageStart = 602;
    // Deliveries 1 to 9 are the sheet header, the block header and the first dump line.
    rig.printer.from = 10;
    rig.printer.count = 1000;
    // Returning true from onPause stands for Escape, and false lets the failed step be tried
    // again. The 1000 failures outlast the listing, so Escape at the third pause is what ends it.
    rig.display.onPause = [](int pause) { return pause == 3; };
    rig.print(1, 1000);
    EXPECT_EQ(rig.display.pauses, 3);
    EXPECT_TRUE(rig.steps.listingLost());
    // What the printer took before it failed stays; the dead printer takes no form feed.
    EXPECT_EQ(layoutOf(rig.printer.bytes), join({{"E", "I", "E", "H 1-361"}, repeat(1, "D19")}));
    EXPECT_EQ(rig.view.pageStart, 602);
    EXPECT_EQ(rig.state.fileLength, 1000);
    EXPECT_EQ(rig.console.printerWidth(), 80);
    EXPECT_EQ(rig.row(24), blanks(80));
    EXPECT_EQ(rig.console.screen().windowTop(), 2);
    EXPECT_EQ(rig.console.screen().windowBottom(), 24);
}

TEST(Printing, KeysTypedWhileAStepFailsDoNotHideEscape) {
    struct Case {
        const char* what;
        std::vector<Key> typed;
        // Zero means the key that gives up was found among the typed ones before a pause was
        // taken. In the middle case the typed keys are dropped and the second pause ends the step.
        int pauses;  // pauses taken before the step is given up
    } cases[] = {
        {"a key in front of Escape is dropped", {ext(scan::end), ch(27)}, 0},
        {"keys alone are dropped and the pause is still taken", {ch('x'), ext(scan::down)}, 2},
        {"S gives a failing printer up as Escape does", {ch('x'), ch('s')}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrintRig rig(1000);
        rig.printer.from = 10;
        rig.printer.count = 1000;
        rig.printer.onDeliver = [&](int delivery) {
            // The keys are put in at delivery 10, the first that fails, so they are already
            // waiting when the failure is handled.
            if (delivery == 10) rig.display.batches.front().assign(c.typed.begin(), c.typed.end());
        };
        rig.display.onPause = [](int pause) { return pause == 2; };
        rig.print(1, 1000);
        EXPECT_EQ(rig.display.pauses, c.pauses);
        EXPECT_TRUE(rig.display.batches.front().empty());
        EXPECT_EQ(layoutOf(rig.printer.bytes), join({{"E", "I", "E", "H 1-361"}, repeat(1, "D19")}));
    }
}

TEST(Printing, PrintingStaysUntilThePrinterHasTakenTheLastByte) {
    PrintRig rig(1000);
    rig.printer.onDeliver = [&](int) {
        // Makes the printer fall behind once the form feed is among the bytes it has not taken.
        // The test on readyWaits keeps this from being set again after the waiting has begun.
        if (rig.printer.waiting.find('\f') != std::string::npos && rig.display.readyWaits == 0) rig.printer.behind = 3;
    };
    rig.display.onReadyWait = [&](int) {
        EXPECT_EQ(rig.row(24), "Printing... (Press 'S' to Stop)" + blanks(49));
        EXPECT_EQ(rig.printer.bytes.find('\f'), std::string::npos);
    };
    rig.print(1, 1000);
    EXPECT_EQ(rig.display.readyWaits, 3);
    EXPECT_EQ(layoutOf(rig.printer.bytes).back(), "F");
    EXPECT_EQ(rig.row(24), blanks(80));
    EXPECT_EQ(rig.printer.abandoned, 0);
}

TEST(Printing, WhileThePrinterTakesTheLastBytesSOrEscapeGivesUp) {
    for (const Key key : {ch('S'), ch(27)}) {
        PrintRig rig(1000);
        rig.printer.onDeliver = [&](int) {
            // A printer this far behind would not catch up within the test, so a key has to end
            // the waiting.
            if (rig.printer.waiting.find('\f') != std::string::npos && rig.display.readyWaits == 0) rig.printer.behind = 1000;
        };
        // Other keys are dropped meanwhile.
        rig.display.onReadyWait = [&](int wait) {
            if (wait == 2) rig.display.batches.front().push_back(ch('x'));
            if (wait == 4) rig.display.batches.front().push_back(key);
        };
        rig.print(1, 1000);
        // The x at wait 2 did not end the waiting, and the key pushed at wait 4 ended it without a
        // further wait.
        EXPECT_EQ(rig.display.readyWaits, 4);
        EXPECT_EQ(rig.printer.abandoned, 1);
        EXPECT_TRUE(rig.display.batches.front().empty());
        EXPECT_EQ(rig.printer.bytes.find('\f'), std::string::npos);
        EXPECT_EQ(rig.row(24), blanks(80));
    }
}

TEST(Printing, StopKeyActsWhileASlowPrinterIsWaitedFor) {
    PrintRig rig(1000);
    // Deliveries 1 to 8 are the headers, delivery 8 + n the dump line n.
    rig.printer.onDeliver = [&](int delivery) {
        if (delivery == 20) rig.printer.behind = 1000;
    };
    rig.display.onReadyWait = [&](int wait) {
        if (wait == 3) {
            rig.display.batches.front().push_back(ch('s'));
            // The printer catches up at the moment the key arrives, so the listing can still send
            // its abort line and form feed; the waiting ends after three waits.
            rig.printer.behind = 0;
        }
    };
    rig.print(1, 1000);
    EXPECT_EQ(rig.display.readyWaits, 3);
    // No line is made while the printer is behind: the stop follows the line it was taking.
    EXPECT_EQ(layoutOf(rig.printer.bytes), join({{"E", "I", "E", "H 1-361"}, repeat(12, "D19"), {"A", "F"}}));
}

TEST(Printing, FailedPrinterCommandLosesTheListingAtOnce) {
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "stream mode" : "terminal");
        PrintRig rig(1000);
        rig.display.isScripted = scripted;
        rig.view.pageStart = 602;
        // The command is lost at delivery 12. Unlike a printer that is not ready, it is not tried
        // again: there are no pauses and no delivery 13.
        rig.printer.lostAt = 12;
        rig.print(1, 1000);
        EXPECT_TRUE(rig.steps.listingLost());
        EXPECT_EQ(rig.display.pauses, 0);
        EXPECT_EQ(rig.printer.deliveries, 12);
        EXPECT_EQ(rig.printer.abandoned, 1);
        EXPECT_EQ(rig.view.pageStart, 602);
        EXPECT_EQ(rig.row(24), blanks(80));
        EXPECT_EQ(rig.row(25), blanks(80));
        EXPECT_EQ(rig.console.screen().windowTop(), 2);
        // The reason, with the command's last words, stays on row 25 until the next key.
        rig.steps.showLastingNotice();
        EXPECT_EQ(trimmedRow(rig.row(25)), "Printer failed: |lp: exited with status 1: lp: no destination");
        rig.steps.clearLastingNotice();
        EXPECT_EQ(rig.row(25), blanks(80));
        // Where nobody sees row 25, the transcript says it.
        const std::string reason = "Printer failed: |lp: exited with status 1: lp: no destination\n";
        const bool told = rig.display.transcript.find(reason) != std::string::npos;
        EXPECT_EQ(told, scripted);
        // In stream mode this short line goes straight to the diagnostics. On a terminal it is
        // kept, without its newline, among the reports for after the screen is restored.
        const std::string line = "trelvix: printer: |lp: exited with status 1\n";
        if (scripted) {
            EXPECT_EQ(rig.diagnostics.str(), line);
            EXPECT_TRUE(rig.console.reportsAfterRestore().empty());
        } else {
            EXPECT_EQ(rig.diagnostics.str(), "");
            EXPECT_EQ(rig.console.reportsAfterRestore(), std::vector<std::string>{line.substr(0, line.size() - 1)});
        }
    }
}

// A reason too long for row 25 is cut at a word, with "..." for the rest; a word longer than
// half the row (a path) is cut where the room ends.
TEST(Printing, LongReasonsAreCutAtAWord) {
    const std::string longWord(90, 'x');
    struct Case {
        std::string reason;
        std::string row25;
    };
    // The words around the reason take 19 + 15 columns, leaving 46. The first reason has 47, so it
    // is cut after "or" to make room for the dots. The path without a space keeps 43 characters,
    // which with the dots fill the row exactly.
    const Case notReady[] = {
        {"/nonexistent/dir/lpt: No such file or directory",
         "Printer not ready: /nonexistent/dir/lpt: No such file or... (Esc gives up)"},
        {"/dev/full: No space left on device", "Printer not ready: /dev/full: No space left on device (Esc gives up)"},
        {"/" + longWord, "Printer not ready: /" + longWord.substr(0, 42) + "... (Esc gives up)"},
    };
    for (const Case& c : notReady) {
        SCOPED_TRACE(c.reason);
        PrintRig rig(1000);
        rig.printer.from = 1;
        rig.printer.count = 1;
        rig.printer.notReadyReason = c.reason;
        std::string shown;
        // The row is read during the pause, since it is blanked once the delivery succeeds. A
        // single failure gives a single pause.
        rig.display.onPause = [&](int) {
            shown = trimmedRow(rig.row(25));
            return false;
        };
        rig.print(1, 1000);
        EXPECT_EQ(shown, c.row25);
        EXPECT_LE(shown.size(), 80u);
    }
    // There is no Escape hint here, so the text may run to column 80. The first reason ends there
    // with its dots after "not"; in the second the long word is left out as a whole.
    const Case lost[] = {
        {"lp: The printer or class does not exist and no default destination is set",
         "Printer failed: |lp: exited with status 1: lp: The printer or class does not..."},
        {"lp: " + longWord, "Printer failed: |lp: exited with status 1: lp:..."},
    };
    for (const Case& c : lost) {
        SCOPED_TRACE(c.reason);
        PrintRig rig(1000);
        rig.printer.lostAt = 3;
        rig.printer.lostDetail = c.reason;
        rig.print(1, 1000);
        rig.steps.showLastingNotice();
        EXPECT_EQ(trimmedRow(rig.row(25)), c.row25);
    }
}

TEST(Printing, GivenUpPrinterIsReportedAfterTheEnd) {
    PrintRig rig(1000);
    rig.printer.from = 1;
    rig.printer.count = 1000;
    rig.display.onPause = [](int pause) { return pause == 2; };
    rig.print(1, 1000);
    // Giving up leaves the reason for after the screen is restored, as row 25 is already blank
    // when the listing returns.
    EXPECT_EQ(rig.console.reportsAfterRestore(), std::vector<std::string>{"trelvix: printer: printer not ready"});
    EXPECT_EQ(rig.row(25), blanks(80));
}

constexpr std::int64_t bigFile = 200000;

// A listing of a file that shrinks to 100000 bytes after the first block was read.
struct ShrinkingRig : PrintRig {
    ShrinkingRig() : PrintRig(bigFile) {
        // The callback holds this, so a rig must be used where it was built and not copied. By
        // delivery 20 dump lines are being printed, so the first block has been read and the next
        // read is the one that meets the shorter file.
        printer.onDeliver = [this](int delivery) {
            if (delivery == 20) {
                EXPECT_EQ(::truncate(path.c_str(), 100000), 0);
            }
        };
    }
};

TEST(Printing, FileThatShrinksEndsTheListingOnEscape) {
    ShrinkingRig rig;
    // Row 25 names what fails and why, and the way out.
    rig.display.onPause = [&rig](int pause) {
        // The first block of 65536 bytes holds 3449 whole lines of 19, up to byte 65531. The next
        // read starts at 65532 to keep the lines whole, and would end at 65532 + 65535 = 131067.
        EXPECT_EQ(rig.row(25), "Input file: read: the input file ends before byte 131067 (Esc gives up)" + blanks(9));
        return pause == 2;
    };
    rig.print(1, bigFile);
    EXPECT_EQ(rig.row(25), blanks(80));
    const auto layout = layoutOf(rig.printer.bytes);
    ASSERT_GE(layout.size(), 2u);
    // The printer still works here, so the open sheet is ejected, unlike when the printer itself
    // has failed.
    EXPECT_EQ(layout.back(), "F");
    // A full sheet holds 3 * 361 = 1083 bytes. The first block fills 60 of them, and the sheet
    // that was begun gets the one further form feed.
    EXPECT_EQ(std::count(layout.begin(), layout.end(), "F"), 1 + 65536 / (3 * 361));
    // The last line printed is the last whole line of the first block (bytes 1 to 65536).
    EXPECT_NE(rig.printer.bytes.find(paperLine(65513, bigFile, 80) + "\r\n\f"), std::string::npos);
    // The length held in the state is not adjusted to the shorter file.
    EXPECT_EQ(rig.state.fileLength, bigFile);
}

TEST(Printing, FileThatComesBackCarriesOn) {
    PrintRig clean(bigFile);
    clean.print(1, bigFile);
    ShrinkingRig rig;
    rig.display.onPause = [&rig](int pause) {
        // The file is whole again during the third pause, so the next attempt reads the block that
        // failed, and the listing continues from there without a gap.
        if (pause == 3) writeBytes(rig.path, countingBytes(bigFile));
        return false;
    };
    rig.print(1, bigFile);
    EXPECT_EQ(rig.display.pauses, 3);
    EXPECT_EQ(rig.printer.bytes, clean.printer.bytes);
}

TEST(Printing, StreamModeGivesUpAfterRepeatedFailures) {
    ShrinkingRig rig;
    rig.display.isScripted = true;
    rig.print(1, bigFile);
    // With nobody to press Escape, the step is given up after a fixed number of failures. A pause
    // lies between two attempts and none follows the last, hence one fewer.
    EXPECT_EQ(rig.display.pauses, StepRunner::scriptedFailureLimit - 1);
    // The reason is left for after the end, with the file's name, once.
    EXPECT_EQ(rig.diagnostics.str(), "");
    EXPECT_EQ(rig.console.reportsAfterRestore(),
              std::vector<std::string>{"trelvix: DATA.BIN: read: the input file ends before byte 131067"});
    EXPECT_EQ(layoutOf(rig.printer.bytes).back(), "F");
}

}  // namespace
