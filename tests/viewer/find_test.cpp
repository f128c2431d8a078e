// The find keys in the key loop: where / ? and N look, the match as the page start with its bytes
// marked, Not Found and the key summary until the next key, refused and empty replies, and the
// progress row and Escape during a long search.
#include "viewer/find.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/find_reply_reader.h"
#include "support/scripted_display.h"
#include "viewer/key_summary.h"
#include "viewer/step_runner.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"
#include "viewer_fixture.h"

using namespace std::string_literals;

namespace {

int runViewer(RunState& state, Console& console) {
    try {
        startViewer(state, console, readFindReply);
    } catch (const ProgramEnd& end) {
        return end.status;
    }
}

// What the screen showed at one wait for a key.
struct Shown {
    std::int64_t pageStart;
    std::vector<std::string> rows;  // rows[r] is row r, 1 to 25
    std::vector<std::string> marks;  // "" when no cell of the row is marked, else "2-12 60-63"

    std::string marked() const {  // "3: 2-12 60-63; 4: ..." over all rows
        std::string all;
        for (int r = 1; r <= 25; ++r) {
            if (marks[r].empty()) continue;
            if (!all.empty()) all += "; ";
            all += std::to_string(r) + ": ";
            all += marks[r];
        }
        return all;
    }
};

std::string runsOf(const std::bitset<80>& bits) {
    std::string runs;
    for (int c = 0; c < 80;) {
        if (!bits[c]) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < 80 && bits[end + 1]) ++end;
        if (!runs.empty()) runs += ' ';
        runs += std::to_string(c + 1) + "-";
        runs += std::to_string(end + 1);
        c = end + 1;
    }
    return runs;
}

// The page start is the one its header row names.
Shown shownBy(const Screen& screen) {
    long long start = 0;
    std::sscanf(screen.rowText(2).c_str(), "Starting Byte = %lld", &start);
    Shown shown{start, {""}, {""}};
    for (int r = 1; r <= 25; ++r) {
        shown.rows.push_back(trimmed(screen.rowText(r)));
        shown.marks.push_back(runsOf(screen.rowHighlights(r)));
    }
    return shown;
}

// Notes the screen when the key loop waits (not the line editor, whose window is rows 24-25).
void noteKeyLoopWait(std::vector<Shown>& waits, const Screen& screen) {
    if (screen.windowTop() == 2) waits.push_back(shownBy(screen));
}

// The viewer over the bytes with the keys typed one at a time, then Q. Keys are written as in
// stream mode: "\r" is Enter, a NUL and the next byte an extended key ("\0O"s is End). The
// screen at every wait of the key loop.
struct FindRun {
    explicit FindRun(const std::string& bytes) : rig(bytes) {}

    std::vector<Shown> run(std::string_view keys) {
        rig.display.type({});
        for (Key key : ScriptedDisplay::keysFrom(keys)) rig.display.type({key});
        rig.display.type({ch('Q')});
        rig.display.beforeWait = [&] { noteKeyLoopWait(waits, rig.console.screen()); };
        EXPECT_EQ(runViewer(rig.state, rig.console), 0);
        return waits;
    }

    ViewerRig rig;
    std::vector<Shown> waits;
};

// 1000 dots with PK 03 04 at 30 and 800, AAAA at 501 and a longer text at 900.
std::string findFile() {
    std::string bytes(1000, '.');
    bytes.replace(29, 4, "PK\x03\x04");
    bytes.replace(799, 4, "PK\x03\x04");
    bytes.replace(500, 4, "AAAA");
    bytes.replace(899, 25, "The quick brown fox jumps");
    return bytes;
}

TEST(FindKeys, WhereEachSearchLooks) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<long long> pages;
    } cases[] = {
        {"/ finds from the page start on", "/PK\r", {1, 30}},
        {"N after / steps on from the byte after the page start", "/PK\rNn", {1, 30, 800}},
        {"/ counts a match at the page start itself", "/PK\r/PK\r", {1, 30, 30}},
        {"overlapping matches: N steps by one byte", "/AAA\rnn", {1, 501, 502}},
        {"? starts at the byte before the page start", "\0O?PK\r?PK\r"s, {1, 602, 30}},
        {"N after ? goes on backward", "\0O?/\"PK\"\rN"s, {1, 602, 30}},
        {"N before any search asks as / does", "n/H41\r", {1, 501}},
        {"an empty reply cancels", "/\r", {1}},
        {"the last search stays after a cancelled one", "/PK\r/\rN", {1, 30, 800}},
        {"backward from the last byte", "G1000\r?PK\r", {1, 1000, 800}},
        {"Not Found leaves the page", "/zz\r?PK\r", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FindRun run(findFile());
        run.run(c.keys);
        EXPECT_EQ(drawnPages(run.rig.display.transcript), c.pages);
    }
}

TEST(FindKeys, TheMatchIsMarkedInBothColumnsUntilThePageChanges) {
    FindRun run(findFile());
    const auto waits = run.run("//\"PK\"/H03/H04\r/The quick brown fox jumps\r\0I"s);
    // Waits: the first page, after /PK, after the longer match, after PgUp (then Q).
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[0].marked(), "");
    EXPECT_EQ(waits[1].pageStart, 30);
    EXPECT_EQ(waits[1].marked(), "3: 2-12 60-63");
    EXPECT_EQ(waits[1].rows[3].substr(0, 13), " 50 4B 03 04 ");
    EXPECT_EQ(waits[1].rows[24], "");
    EXPECT_EQ(waits[1].rows[25], "");
    EXPECT_EQ(waits[2].pageStart, 900);
    // 25 bytes: all 19 of row 3 and 6 of row 4.
    EXPECT_EQ(waits[2].marked(), "3: 2-57 60-78; 4: 2-18 60-65");
    EXPECT_EQ(waits[3].pageStart, 501);
    EXPECT_EQ(waits[3].marked(), "");
}

TEST(FindKeys, NotFoundStaysOnRow24UntilTheNextKeyWhichIsTaken) {
    FindRun run(findFile());
    const auto waits = run.run("//\"PK\"/H03/H04\r/zz\r\0O"s);
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[2].pageStart, 30);
    EXPECT_EQ(waits[2].rows[24], "Not Found");
    EXPECT_EQ(waits[2].rows[25], "");
    EXPECT_EQ(waits[2].marked(), "3: 2-12 60-63");  // the page did not change
    EXPECT_EQ(waits[3].pageStart, 602);
    EXPECT_EQ(waits[3].rows[24], "");
    EXPECT_NE(run.rig.display.transcript.find("Find Bytes >zz\nNot Found\nStarting Byte =  602 "), std::string::npos);
}

TEST(FindKeys, ARefusedReplyIsAskedAgainUnderItsMessage) {
    FindRun run(findFile());
    std::vector<Shown> prompts;  // the line editor's waits
    run.rig.display.onLineEnd = [&] {
        if (run.rig.console.screen().windowTop() == 24) prompts.push_back(shownBy(run.rig.console.screen()));
    };
    const auto waits = run.run("//HZZ\r/H50/H4B\r");
    // Line ends: after the first reply, after the message, after the second reply.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0].rows[24], "Find Bytes >/HZZ");
    EXPECT_EQ(prompts[1].rows[24], "");
    EXPECT_EQ(prompts[1].rows[25], "Not a byte sequence: /HZZ");
    EXPECT_EQ(prompts[2].rows[24], "Find Bytes >/H50/H4B");
    EXPECT_EQ(prompts[2].rows[25], "Not a byte sequence: /HZZ");  // under the prompt asked again
    EXPECT_EQ(prompts[2].rows[23], waits.front().rows[23]);  // the page rows stay
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits.back().pageStart, 30);
    EXPECT_EQ(waits.back().rows[25], "");
    EXPECT_NE(run.rig.display.transcript.find(
                  "Find Bytes >/HZZ\nNot a byte sequence: /HZZ\nFind Bytes >/H50/H4B\nStarting Byte =  30 "),
              std::string::npos);
}

TEST(FindKeys, F1ShowsTheKeysUntilTheNextKey) {
    FindRun run(findFile());
    const auto waits = run.run("\0;\0O\0;\0;"s);
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_EQ(waits[1].rows[24], keySummaryRow24);
    EXPECT_EQ(waits[1].rows[25], keySummaryRow25);
    EXPECT_EQ(waits[1].rows[23], waits[0].rows[23]);
    EXPECT_EQ(waits[2].pageStart, 602);
    EXPECT_EQ(waits[2].rows[24], "");
    EXPECT_EQ(waits[2].rows[25], "");
    EXPECT_EQ(waits[4].rows[24], keySummaryRow24);
    EXPECT_EQ(run.rig.console.screen().windowTop(), 1);  // Q after the summary
    EXPECT_NE(run.rig.display.transcript.find(std::string(keySummaryRow24) + "\n" + std::string(keySummaryRow25) +
                                              "\nStarting Byte =  602 "),
              std::string::npos);
}

// A search that takes a while: bytes on disk (a hole would be left unread) read in blocks of
// one byte, so that it runs long enough for the progress row, and Escape, which leaves the
// page and the prompt rows as they were.
TEST(FindKeys, ProgressRowAndEscapeDuringALongSearch) {
    TempDir dir("trelvix-find");
    const std::string path = (dir.path() / "long.bin").string();
    constexpr std::int64_t length = std::int64_t{16} << 20;
    writeBytes(path, std::string(static_cast<std::size_t>(length), 'y'));
    PatientDisplay display("Find Bytes >", true);
    FlakyPrinter printer;
    Console console(display, printer);
    RunState state;
    state.inName = "LONG.BIN";
    state.files.input = InputFile::open(path);
    state.fileLength = length;
    StepRunner steps(console);
    Finder finder(state, console, steps, readFindReply, 1);
    display.typeEach("x\r");
    EXPECT_EQ(finder.ask(SearchDirection::forward, 400).outcome, FindOutcome::cancelled);
    EXPECT_EQ(display.row24, "Find Bytes >x");
    EXPECT_TRUE(display.row25.starts_with("Searching... ")) << display.row25;
    EXPECT_TRUE(display.row25.ends_with("% (Esc stops)")) << display.row25;
    EXPECT_EQ(trimmed(console.screen().rowText(24)), "");
    EXPECT_EQ(trimmed(console.screen().rowText(25)), "");
}

}  // namespace
