// The key loop: the navigation table and its clamps, which keys redraw, the discarding of
// type-ahead, quitting, the empty file, printing from F, and drawing steps that fail.
#include "viewer/viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/find_reply_reader.h"
#include "viewer/page.h"
#include "viewer_fixture.h"

namespace {

// Checks how the viewer moves through a file, first through the functions that work out a page
// start and then through whole runs of the key loop. The navigation tests pass positions and file
// lengths directly, with no display or file. The key loop tests queue keys in batches, run the
// viewer until it throws its end, and compare the drawn headers, screen rows and printer bytes.
// Hooks called at each wait, line end or pause look at the screen or change the file in the middle
// of a run.
struct Move {
    const char* key;
    unsigned char scan;
    std::int64_t from;
    std::int64_t to;  // 0: the key moves nothing
};

TEST(Navigation, WorkedExampleTable) {
    struct Table {
        std::int64_t fileLength;
        std::vector<Move> moves;
    };
    const Table tables[] = {
        {1000,
         {{"End", scan::end, 1, 602},      {"PgDn", scan::pageDown, 1, 400}, {"PgDn", scan::pageDown, 400, 799},
          {"PgDn", scan::pageDown, 799, 0}, {"PgUp", scan::pageUp, 300, 1},   {"PgUp", scan::pageUp, 799, 400},
          {"Up", scan::up, 10, 1},          {"Up", scan::up, 1, 1},           {"Up", scan::up, 602, 583},
          {"Down", scan::down, 600, 619},   {"Down", scan::down, 601, 0},     {"Down", scan::down, 900, 0},
          {"Down", scan::down, 1, 20},      {"Home", scan::home, 602, 1},     {"Home", scan::home, 1, 1},
          {"End", scan::end, 602, 602},     {"Left", scan::left, 500, 0},     {"F1", scan::f1, 500, 0}}},
        {400,
         {{"End", scan::end, 1, 2}, {"PgDn", scan::pageDown, 1, 400}, {"Down", scan::down, 1, 0}, {"Up", scan::up, 400, 381}}},
        {100,
         {{"End", scan::end, 1, 1}, {"PgDn", scan::pageDown, 1, 0}, {"Down", scan::down, 1, 0}, {"PgUp", scan::pageUp, 1, 1}}},
        {INT64_MAX, {{"PgDn", scan::pageDown, INT64_MAX - 398, 0}, {"End", scan::end, 1, INT64_MAX - 398}}},
    };
    for (const auto& table : tables) {
        for (const auto& m : table.moves) {
            SCOPED_TRACE(std::string(m.key) + " from " + std::to_string(m.from) + " in " + std::to_string(table.fileLength));
            const auto moved = pageStartAfterKey(hexPage, m.scan, m.from, table.fileLength);
            if (m.to == 0) {
                EXPECT_FALSE(moved.has_value());
            } else {
                ASSERT_TRUE(moved.has_value());
                EXPECT_EQ(*moved, m.to);
            }
        }
    }
}

TEST(Navigation, JumpClamps) {
    struct Case {
        std::int64_t position, fileLength, start;
    } cases[] = {
        {0, 1000, 1},         {-5, 1000, 1},       {INT64_MIN, 1000, 1}, {1, 1000, 1},     {500, 1000, 500},
        {603, 1000, 603},     {1000, 1000, 1000},  {1001, 1000, 602},    {INT64_MAX, 1000, 602},
        {101, 100, 1},        {INT64_MAX, 100, 1}, {8589934590, 8589934592, 8589934590},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pageStartForJump(hexPage, c.position, c.fileLength), c.start) << c.position << " in " << c.fileLength;
    }
}

// Runs the viewer until it ends; returns the end status.
// Each key typed while the viewer waits.
void typeEach(ViewerRig& rig, std::initializer_list<Key> keys) {
    // The empty batch ends the polling after the first page, so the keys behind it are not thrown
    // away as type-ahead. Each key then has its own batch and survives the redraw caused by the
    // one before.
    rig.display.type({});
    for (Key key : keys) rig.display.type({key});
}

TEST(KeyLoop, StartsWithTheFirstPage) {
    ViewerRig rig(countingBytes(1000));
    rig.console.writeLine("banner");
    // Row 25 lies outside the window that is cleared at the start: it keeps what it had.
    rig.console.setCursor(25, 1, std::nullopt);
    rig.console.writeText("row 25");
    rig.console.setCursor(2, 1, std::nullopt);
    typeEach(rig, {ch('Q')});
    // Q blanks the screen; look at it just before.
    int waits = 0;
    rig.display.beforeWait = [&] {
        ++waits;
        EXPECT_EQ(rig.row(1), "Input File = DATA.BIN" + blanks(59));
        EXPECT_EQ(rig.row(25), "row 25" + blanks(74));
        EXPECT_EQ(rig.row(2).substr(0, 60), "Starting Byte =  1                     Ending Byte =  399 " + blanks(2));
        EXPECT_EQ(rig.console.screen().windowTop(), 2);
        EXPECT_EQ(rig.console.screen().windowBottom(), 24);
        EXPECT_EQ(rig.console.printerWidth(), 80);
        EXPECT_EQ(rig.view.printerLength, 66);
        EXPECT_EQ(rig.view.pageSize, 21);
    };
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
}

TEST(KeyLoop, LongNameStaysOnItsRow) {
    // The name row is cut at the edge of the screen: nothing of it spills onto the header row.
    ViewerRig rig(countingBytes(1000));
    // The name is 93 characters long and the label before it 13, so 26 of the 106 do not fit the
    // 80 columns.
    rig.state.inName = std::string(42, 'A') + "\\" + std::string(40, 'B') + "\\HELLO.BIN";
    const std::string nameRow = ("Input File = " + rig.state.inName).substr(0, 80);
    typeEach(rig, {ch('Q')});
    int waits = 0;
    rig.display.beforeWait = [&] {
        ++waits;
        EXPECT_EQ(rig.row(1), nameRow);
        EXPECT_EQ(rig.row(2), "Starting Byte =  1                     Ending Byte =  399 " + blanks(22));
    };
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(waits, 1);
    // The transcript must hold the cut name too, with the line end directly after column 80 and
    // the header next.
    const std::string start = nameRow + "\nStarting Byte =  1 ";
    EXPECT_EQ(rig.display.transcript.substr(0, start.size()), start);
}

// A key that yields the current start draws nothing, just like one that yields no start. In 1000
// bytes the third PgDn, the second End, Down at 602, the second Home and the last PgUp therefore
// add no page.
TEST(KeyLoop, KeysRedrawOnlyWhenThePageMoves) {
    struct Case {
        const char* what;
        std::size_t size;
        std::vector<Key> keys;
        std::vector<long long> pages;
    };
    const Case cases[] = {
        {"1000 bytes", 1000,
         {ext(scan::pageDown), ext(scan::pageDown), ext(scan::pageDown), ext(scan::up), ext(scan::end),
          ext(scan::end), ext(scan::down), ext(scan::home), ext(scan::home), ext(scan::pageUp)},
         {1, 400, 799, 780, 602, 1}},
        {"400 bytes", 400,
         {ext(scan::end), ext(scan::pageDown), ext(scan::home), ext(scan::pageDown), ext(scan::down)},
         {1, 2, 1, 400}},
        {"100 bytes", 100, {ext(scan::end), ext(scan::pageDown), ext(scan::down), ext(scan::up), ext(scan::home)}, {1}},
        {"other keys are ignored", 1000,
         {ch(13), ch(27), ch('x'), ch(' '), ext(scan::f1), ext(scan::left), ext(scan::right), ext(scan::insert)},
         {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(countingBytes(c.size));
        rig.display.type({});
        for (Key key : c.keys) rig.display.type({key});
        rig.display.type({ch('q')});
        EXPECT_EQ(runViewer(rig), 0);
        EXPECT_EQ(drawnPages(rig.display.transcript), c.pages);
    }
}

TEST(KeyLoop, TypeAheadIsDiscardedOnlyAfterARedraw) {
    // The End batch is polled away after the first page. Home takes no redraw, so PgDn is read
    // from the same batch and draws 400; the second PgDn is then discarded, and Down goes on from
    // 400 to 419.
    ViewerRig rig(countingBytes(2000));
    // Typed before the first page is up: lost.
    rig.display.type({ext(scan::end)});
    // Home moves nothing, so the PgDn behind it is taken; the PgDn typed during that redraw is lost.
    rig.display.type({ext(scan::home), ext(scan::pageDown), ext(scan::pageDown)});
    rig.display.type({ext(scan::down)});
    rig.display.type({ch('Q')});
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(drawnPages(rig.display.transcript), (std::vector<long long>{1, 400, 419}));
}

TEST(KeyLoop, QuitBlanksTheWholeScreen) {
    ViewerRig rig(countingBytes(1000));
    typeEach(rig, {ext(scan::pageDown), ch('q')});
    EXPECT_EQ(runViewer(rig), 0);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), blanks(80)) << "row " << r;
    // The window must be back to all 25 rows, not just the page's rows 2 to 24.
    EXPECT_EQ(rig.console.screen().windowTop(), 1);
    EXPECT_EQ(rig.console.screen().windowBottom(), 25);
}

TEST(KeyLoop, EmptyFileEndsWithoutClearing) {
    // No keys are queued on purpose. A wait would return Ctrl-Break, and the exact transcript
    // below leaves no room for its message.
    ViewerRig rig("");
    rig.console.writeLine("banner");
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(rig.row(1), "banner" + blanks(74));
    EXPECT_EQ(rig.row(2), "No Data in File" + blanks(65));
    EXPECT_EQ(rig.display.transcript, "banner\nNo Data in File\n");
}

TEST(KeyLoop, EndOfTheKeysEndsAsBreak) {
    // With no batches left the fake display answers a wait with Ctrl-Break, so a test that runs
    // out of keys ends instead of hanging.
    ViewerRig rig(countingBytes(10));
    EXPECT_EQ(runViewer(rig), breakStatus);
    EXPECT_EQ(rig.display.transcript.substr(rig.display.transcript.size() - 8), "*Break*\n");
}

TEST(KeyLoop, FPrintsTheWholeFileAndKeepsThePage) {
    ViewerRig rig(countingBytes(1000));
    std::string page;
    typeEach(rig, {ext(scan::end), ch('f'), ch('Q')});
    // Waits: before End, after its page (before F), after the listing (before Q).
    int waits = 0;
    rig.display.beforeWait = [&] {
        ++waits;
        if (waits == 2) {
            for (int r = 1; r <= 23; ++r) page += rig.row(r);
            EXPECT_NE(page.find("Starting Byte =  602 "), std::string::npos);
        }
        if (waits == 3) {
            std::string now;
            for (int r = 1; r <= 23; ++r) now += rig.row(r);
            EXPECT_EQ(now, page);
            EXPECT_EQ(rig.row(24), blanks(80));
            EXPECT_EQ(rig.row(25), blanks(80));
            EXPECT_EQ(rig.view.pageStart, 602);
            EXPECT_EQ(rig.console.screen().windowTop(), 2);
        }
    };
    EXPECT_EQ(runViewer(rig), 0);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(drawnPages(rig.display.transcript), (std::vector<long long>{1, 602}));
    const std::string head = "\r\nInput File = DATA.BIN\r\n\r\nStarting Byte =  1 Ending Byte =  361 \r\n";
    EXPECT_EQ(rig.printer.bytes.substr(0, head.size()), head);
    EXPECT_EQ(rig.printer.bytes.back(), '\f');
    // The whole file: the last block ends with the last byte.
    EXPECT_NE(rig.printer.bytes.find("Ending Byte =  1000 \r\n"), std::string::npos);
}

// Q ends with status 1 once a listing was lost to the printer, 0 otherwise.
TEST(KeyLoop, QuitAfterALostListingEndsWithStatusOne) {
    for (const int lostAt : {0, 12}) {
        SCOPED_TRACE(lostAt == 0 ? "listing printed" : "listing lost");
        ViewerRig rig(countingBytes(1000));
        rig.printer.lostAt = lostAt;
        typeEach(rig, {ch('F'), ch('F'), ch('Q')});
        EXPECT_EQ(runViewer(rig), lostAt == 0 ? 0 : 1);
        // The next listing was printed whole all the same.
        EXPECT_EQ(rig.printer.bytes.back(), '\f');
    }
}

TEST(KeyLoop, PageThatCannotBeReadIsGivenUpWithEscape) {
    ViewerRig rig(countingBytes(1000));
    typeEach(rig, {ext(scan::end), ext(scan::home), ext(scan::pageDown), ch('Q')});
    int waits = 0;
    rig.display.beforeWait = [&] {
        if (++waits == 1) {
            // The file shrinks after its length was taken, so End still aims at 602 to 1000 and
            // fails to read. The later PgDn needs only bytes 400 to 798, which the 900 left still
            // cover.
            EXPECT_EQ(::truncate(rig.path.c_str(), 900), 0);
        }
    };
    // The first pause lets the step repeat and the second answers Escape, which shows that a
    // failed read is tried again before the page is given up.
    rig.display.onPause = [](int pause) { return pause == 2; };
    EXPECT_EQ(runViewer(rig), 0);
    // End fails and is given up: the page of byte 1 stays, so Home draws nothing.
    EXPECT_EQ(drawnPages(rig.display.transcript), (std::vector<long long>{1, 400}));
    EXPECT_EQ(rig.display.pauses, 2);
    // One line for after the end, not one for each repetition.
    EXPECT_EQ(rig.console.reportsAfterRestore(),
              std::vector<std::string>{"trelvix: DATA.BIN: read: the input file ends before byte 1000"});
}

TEST(KeyLoop, StreamModeGivesUpAPageWithOneLineForAfterTheEnd) {
    ViewerRig rig(countingBytes(1000));
    // No pause hook is set, so any pause would answer that Escape was not pressed. The viewer has
    // to give the page up by itself in this mode.
    rig.display.isScripted = true;
    typeEach(rig, {ext(scan::end), ch('Q')});
    int waits = 0;
    rig.display.beforeWait = [&] {
        if (++waits == 1) {
            EXPECT_EQ(::truncate(rig.path.c_str(), 900), 0);
        }
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(runViewer(rig), 0);
    // Nothing may reach stderr while the viewer runs; the message is held in the console's list
    // for after the end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
    EXPECT_EQ(rig.console.reportsAfterRestore(),
              std::vector<std::string>{"trelvix: DATA.BIN: read: the input file ends before byte 1000"});
}

TEST(KeyLoop, FirstPageGivenUpIsDrawnByTheNextKey) {
    ViewerRig rig(countingBytes(1000));
    typeEach(rig, {ext(scan::home), ch('Q')});
    // The file loses its end between the name row and the first page.
    rig.display.onLineEnd = [&] {
        // Comparing the whole transcript makes this fire once, right after the name row. Cutting
        // the file earlier or later would miss the first page's read.
        if (rig.display.transcript == "Input File = DATA.BIN\n") {
            EXPECT_EQ(::truncate(rig.path.c_str(), 100), 0);
        }
    };
    // The file is whole again before Escape is answered, so the same page can be read when Home
    // asks for it. The pause count of 1 confirms that the second attempt did not fail.
    rig.display.onPause = [&](int) {
        writeBytes(rig.path, countingBytes(1000));
        return true;
    };
    EXPECT_EQ(runViewer(rig), 0);
    // Home leaves pageStart at 1, but that page was never shown: it is drawn now.
    EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
    EXPECT_EQ(rig.display.pauses, 1);
}

}  // namespace
