// The record view in the key loop: D without a layout changes nothing, a layout of size 0 says
// so, D opens at the record holding the page's first byte and D goes back to the top record's
// first byte, the paging keys in records, the partial record's note, T and the field rows,
// finding bytes with the match's record on top and its field marked, and I on the hex page.
#include "viewer/record_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/find_reply_reader.h"
#include "viewer/viewer.h"
#include "viewer_fixture.h"

namespace {

// Thirty bytes a record: ID INTEGER, AMOUNT DOUBLE, NAME STRING * 20.
RecordLayout worked() {
    return recordLayoutOf({{integerTypeIndex, 0, "ID"}, {doubleTypeIndex, 0, "AMOUNT"}, {stringTypeIndex, 20, "NAME"}});
}

// The rows the screen showed at each wait for a key of the key loop.
struct Screens {
    std::vector<std::vector<std::string>> shown;
    const std::string& row(std::size_t wait, int r) const { return shown.at(wait).at(static_cast<std::size_t>(r)); }
};

void note(ViewerRig& rig, Screens& screens) {
    rig.display.beforeWait = [&rig, &screens] {
        std::vector<std::string> rows{""};
        for (int r = 1; r <= 25; ++r) rows.push_back(trimmed(rig.row(r)));
        screens.shown.push_back(std::move(rows));
    };
}

void typeKeys(ViewerRig& rig, std::initializer_list<Key> keys) {
    rig.display.type({});
    for (Key key : keys) rig.display.type({key});
    rig.display.type({ch('Q')});
}

TEST(RecordView, DWithoutARecordSectionIsIgnored) {
    // The transcript is the one without the key, byte for byte.
    ViewerRig plain(countingBytes(1000));
    typeKeys(plain, {ext(scan::pageDown)});
    EXPECT_EQ(runViewer(plain), 0);
    ViewerRig rig(countingBytes(1000));
    rig.state.recordLayout.entries.push_back({integerTypeIndex, 2, 0});  // not declared
    typeKeys(rig, {ch('d'), ext(scan::pageDown), ch('D')});
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(rig.display.transcript, plain.display.transcript);
}

TEST(RecordView, ALayoutOfSizeZeroSaysSoAndLeavesThePage) {
    for (const auto& layout : {recordLayoutOf({}), recordLayoutOf({{stringTypeIndex, 0, "EMPTY"}})}) {
        ViewerRig rig(countingBytes(1000));
        rig.state.recordLayout = layout;
        typeKeys(rig, {ch('D'), ch('x')});
        Screens screens;
        note(rig, screens);
        EXPECT_EQ(runViewer(rig), 0);
        ASSERT_EQ(screens.shown.size(), 3u);
        EXPECT_EQ(screens.row(1, 24), "Record Size 0");
        EXPECT_EQ(screens.row(1, 2), screens.row(0, 2));
        EXPECT_EQ(screens.row(2, 24), "");
        EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
    }
}

TEST(RecordView, OpensAtTheRecordOfThePageStartAndGoesBackToItsTopRecord) {
    ViewerRig rig(countingBytes(1000));
    rig.state.recordLayout = worked();
    // End shows byte 602, in record 21 (601 to 630): D opens there. Of 34 records, PgDn from 21
    // would leave the last full screen's start (15) behind: it stays. Up shows 20, and D goes
    // back to its first byte, 571.
    typeKeys(rig, {ext(scan::end), ch('D'), ext(scan::pageDown), ext(scan::up), ch('d')});
    Screens screens;
    note(rig, screens);
    EXPECT_EQ(runViewer(rig), 0);
    ASSERT_EQ(screens.shown.size(), 6u);
    EXPECT_EQ(screens.row(2, 2), "Starting Record =  21                  Ending Record =  34 of  34");
    EXPECT_EQ(screens.row(2, 3), " Record     ID                   AMOUNT NAME");
    EXPECT_EQ(screens.row(3, 2), screens.row(2, 2));
    EXPECT_EQ(screens.row(4, 2), "Starting Record =  20                  Ending Record =  34 of  34");
    EXPECT_EQ(screens.row(5, 2), "Starting Byte =  571                   Ending Byte =  969");
    EXPECT_EQ(drawnPages(rig.display.transcript), (std::vector<long long>{1, 602, 571}));
}

TEST(RecordView, PagingKeysCountRecords) {
    struct Move {
        unsigned char scan;
        std::int64_t from;
        std::optional<std::int64_t> to;
    };
    // 34 records, twenty a screen: the last full screen starts at 15.
    const Move moves[] = {
        {scan::home, 21, 1},      {scan::end, 1, 15},       {scan::pageDown, 1, 21}, {scan::pageDown, 14, 34},
        {scan::pageDown, 15, {}}, {scan::pageUp, 21, 1},    {scan::down, 13, 14},    {scan::down, 14, {}},
        {scan::up, 1, 1},         {scan::up, 2, 1},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << "scan " << int(m.scan) << " from " << m.from);
        const auto moved = pageStartAfterKey(RecordView::tablePage, m.scan, m.from, 34);
        if (m.to) {
            ASSERT_TRUE(moved);
            EXPECT_EQ(*moved, *m.to);
        } else {
            EXPECT_FALSE(moved);
        }
    }
    EXPECT_EQ(pageStartForJump(RecordView::tablePage, 99, 34), 15);
    EXPECT_EQ(pageStartForJump(RecordView::singlePage, 99, 34), 34);
    EXPECT_EQ(pageStartForJump(RecordView::tablePage, -5, 34), 1);
}

TEST(RecordView, ThePartialRecordIsNotedWhileItIsOnTheScreen) {
    ViewerRig rig(countingBytes(1000));  // 34 records, the last of 10 bytes
    rig.state.recordLayout = worked();
    typeKeys(rig, {ch('D'), ext(scan::end), ch('x'), ext(scan::f1), ch('x'), ext(scan::pageUp), ch('T'),
                   ext(scan::end)});
    Screens screens;
    note(rig, screens);
    EXPECT_EQ(runViewer(rig), 0);
    ASSERT_EQ(screens.shown.size(), 9u);
    const std::string partial = "Record  34 has  10 of  30 bytes";
    EXPECT_EQ(screens.row(1, 24), "");                // records 1 to 20
    EXPECT_EQ(screens.row(2, 24), partial);           // End: 15 to 34
    EXPECT_EQ(screens.row(2, 23).substr(0, 8), "    34* ");
    EXPECT_EQ(screens.row(3, 24), partial);           // a key that moves nothing
    EXPECT_NE(screens.row(4, 24), partial);           // F1's keys stand there
    EXPECT_EQ(screens.row(5, 24), partial);           // and go with the next key
    EXPECT_EQ(screens.row(6, 24), "");                // PgUp: 1 to 20
    EXPECT_EQ(screens.row(7, 24), "");                // T: record 1 alone
    EXPECT_EQ(screens.row(8, 24), partial);           // End: record 34 alone
    EXPECT_EQ(screens.row(8, 2), "Record =  34 of  34   Starting Byte =  991  Ending Byte =  1000");
    // Its ten bytes hold ID and AMOUNT; NAME lies wholly past the end.
    EXPECT_EQ(screens.row(8, 6), "   3 NAME             STRING * 20      11");
}

TEST(RecordView, SingleFormatScrollsItsFieldRows) {
    RecordLayout layout;
    layout.declared = true;
    for (int i = 0; i < 25; ++i) layout.entries.push_back({ushortTypeIndex, 1, 0});
    ViewerRig rig(countingBytes(100));
    rig.state.recordLayout = layout;
    typeKeys(rig, {ch('D'), ch('T'), ext(scan::down), ext(scan::down), ext(scan::up), ext(scan::pageDown),
                   ext(scan::down), ext(scan::down), ext(scan::down), ext(scan::down), ext(scan::down),
                   ext(scan::down)});
    Screens screens;
    note(rig, screens);
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(screens.row(2, 4).substr(0, 6), "   1 #");
    EXPECT_EQ(screens.row(3, 4).substr(0, 6), "   2 #");
    EXPECT_EQ(screens.row(4, 4).substr(0, 6), "   3 #");
    EXPECT_EQ(screens.row(5, 4).substr(0, 6), "   2 #");
    // PgDn: the next record from its first field; Down stops once the last field is on row 23.
    EXPECT_EQ(screens.row(6, 2).substr(0, 20), "Record =  2 of  4   ");
    EXPECT_EQ(screens.row(6, 4).substr(0, 6), "   1 #");
    EXPECT_EQ(screens.row(11, 23).substr(0, 8), "  25 #25");
    EXPECT_EQ(screens.row(12, 4), screens.row(11, 4));
}

TEST(RecordView, FindLandsWithTheMatchsRecordOnTopAndItsFieldMarked) {
    std::string bytes(3000, '.');
    bytes.replace(30 * 29 + 15, 4, "PKPK");  // record 30, NAME (offsets 10 to 29)
    ViewerRig rig(bytes);
    rig.state.recordLayout = worked();
    typeKeys(rig, {ch('D'), ch('/'), ch('P'), ch('K'), ch(13), ch('N'), ch('N'), ch('x')});
    std::vector<std::string> marks;
    rig.display.beforeWait = [&] {
        if (rig.console.screen().windowTop() != 2) return;  // a key of the reply
        std::string marked;
        for (int r = 1; r <= 25; ++r) {
            const auto bits = rig.console.screen().rowHighlights(r);
            if (bits.none()) continue;
            int first = 0;
            while (!bits[first]) ++first;
            int last = 79;
            while (!bits[last]) --last;
            marked += std::to_string(r) + ":" + std::to_string(first + 1) + "-" + std::to_string(last + 1) + " ";
        }
        marks.push_back(marked + trimmed(rig.row(2)).substr(0, 22));
    };
    EXPECT_EQ(runViewer(rig), 0);
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[1], "Starting Record =  1  ");
    // Found at 886 (record 30), then N from the match at 888, then no further one: the screen
    // stays as it was drawn.
    EXPECT_EQ(marks[2], "4:41-60 Starting Record =  30 ");
    EXPECT_EQ(marks[3], "4:41-60 Starting Record =  30 ");
    EXPECT_EQ(marks[4], marks[3]);
    EXPECT_NE(rig.display.transcript.find("Not Found"), std::string::npos);
}

TEST(RecordView, TogglesShowOnRowTwoAndChangeTheCells) {
    std::string bytes(30, '\0');
    const double amount = 12.5;
    std::memcpy(bytes.data() + 2, &amount, 8);
    bytes[0] = 5;
    ViewerRig rig(bytes);
    rig.state.recordLayout = worked();
    typeKeys(rig, {ch('D'), ch('X'), ch('X'), ch('M')});
    Screens screens;
    note(rig, screens);
    EXPECT_EQ(runViewer(rig), 0);
    ASSERT_EQ(screens.shown.size(), 5u);
    EXPECT_EQ(screens.row(1, 4), "     1       5                     12.5");
    EXPECT_EQ(screens.row(2, 2).substr(77), "HEX");
    EXPECT_EQ(screens.row(2, 4).substr(0, 38), "     1  05 00 00 00 00 00 00 00 29 40 ");
    EXPECT_EQ(screens.row(3, 4), screens.row(1, 4));
    EXPECT_EQ(screens.row(4, 2).substr(77), "MBF");
    // 12.5's IEEE bytes read as MBF: exponent 0x40, a tiny value.
    EXPECT_NE(screens.row(4, 4), screens.row(1, 4));
}

TEST(HexPage, IShowsTheValuesAtThePageStartUntilTheNextKey) {
    ViewerRig rig(std::string("\x00\x00\x48\x41\x00\x00\x29\x40", 8));
    typeKeys(rig, {ch('I'), ch('x')});
    Screens screens;
    note(rig, screens);
    EXPECT_EQ(runViewer(rig), 0);
    ASSERT_EQ(screens.shown.size(), 3u);
    EXPECT_EQ(screens.row(1, 24), "INTEGER 0  UINTEGER 0  LONG 1095237632  SHORT 0  USHORT 0");
    EXPECT_EQ(screens.row(1, 25), "SINGLE 12.5  DOUBLE 12.500001945532858");
    EXPECT_EQ(screens.row(2, 24), "");
    EXPECT_EQ(screens.row(2, 25), "");
}

}  // namespace
