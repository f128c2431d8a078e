// V in the record view: the search from the record after the top one, landing with the match's
// record on top and its field marked (in both formats), Not Found until the next key, a refused
// reply asked again under its message, an empty reply, N after V and after a byte search, M
// deciding how floats are read, blocks of whole records with the partial last one, a failed
// read given up with Escape, and the progress row and Escape during a long search.
#include "viewer/value_find.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/find_reply_reader.h"
#include "support/scripted_display.h"
#include "viewer/find.h"
#include "viewer/record_screen.h"
#include "viewer/step_runner.h"
#include "viewer/viewer.h"
#include "viewer_fixture.h"

using namespace std::string_literals;

namespace {

// Thirty bytes a record: ID INTEGER, AMOUNT DOUBLE, NAME STRING * 20.
RecordLayout worked() {
    return recordLayoutOf({{integerTypeIndex, 0, "ID"}, {doubleTypeIndex, 0, "AMOUNT"}, {stringTypeIndex, 20, "NAME"}});
}

// Records 1 to `count`: ID k, AMOUNT k / 2, NAME "ITEM k" padded with blanks; then, when
// partialBytes is not 0, record count + 1 cut after that many bytes (ID count + 1, AMOUNT 0).
std::string items(int count, int partialBytes = 0) {
    std::string bytes;
    for (int k = 1; k <= count + (partialBytes > 0 ? 1 : 0); ++k) {
        std::string record(30, ' ');
        const auto id = static_cast<std::int16_t>(k);
        const double amount = k <= count ? k / 2.0 : 0.0;
        std::memcpy(record.data(), &id, 2);
        std::memcpy(record.data() + 2, &amount, 8);
        const std::string name = "ITEM " + std::to_string(k);
        record.replace(10, name.size(), name);
        if (k > count) record.resize(static_cast<std::size_t>(partialBytes));
        bytes += record;
    }
    return bytes;
}

// What the screen showed at a wait of the key loop: the top record, the marked cells, the
// bottom rows.
struct Shown {
    long long top = 0;
    std::string marks;  // "4:9-14" for each row with marked cells
    std::string row24;
    std::string row25;
};

std::string marksOf(const Screen& screen) {
    std::string marks;
    for (int r = 1; r <= 25; ++r) {
        const auto bits = screen.rowHighlights(r);
        if (bits.none()) continue;
        int first = 0;
        while (!bits[first]) ++first;
        int last = 79;
        while (!bits[last]) --last;
        if (!marks.empty()) marks += ' ';
        marks += std::to_string(r) + ":" + std::to_string(first + 1) + "-" + std::to_string(last + 1);
    }
    return marks;
}

struct ValueRun {
    explicit ValueRun(const std::string& bytes) : rig(bytes) { rig.state.recordLayout = worked(); }

    // The keys as in stream mode ("\r" Enter), typed one a wait, then Q; the key loop's waits.
    std::vector<Shown> run(std::string_view keys) {
        rig.display.type({});
        for (Key key : ScriptedDisplay::keysFrom(keys)) rig.display.type({key});
        rig.display.type({ch('Q')});
        rig.display.beforeWait = [&] {
            const Screen& screen = rig.console.screen();
            if (screen.windowTop() != 2) {  // a key of a reply
                prompts.emplace_back(trimmed(screen.rowText(24)), trimmed(screen.rowText(25)));
                return;
            }
            Shown shown;
            std::sscanf(screen.rowText(2).c_str(), "Starting Record = %lld", &shown.top);
            std::sscanf(screen.rowText(2).c_str(), "Record = %lld", &shown.top);
            shown.marks = marksOf(screen);
            shown.row24 = trimmed(screen.rowText(24));
            shown.row25 = trimmed(screen.rowText(25));
            waits.push_back(shown);
        };
        status = endStatusOf([&] { startViewer(rig.state, rig.console, readFindReply, rig.view); });
        return waits;
    }

    std::vector<long long> tops() const {
        std::vector<long long> all;
        for (const Shown& s : waits) all.push_back(s.top);
        return all;
    }

    ViewerRig rig;
    std::vector<Shown> waits;
    std::vector<std::pair<std::string, std::string>> prompts;  // rows 24 and 25 at the line editor's waits
    int status = -1;
};

TEST(ValueFind, WhereEachSearchLandsAndWhatNRepeats) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<long long> tops;  // the top record at each wait of the key loop, after D
    } cases[] = {
        {"V lands on the first match after the top record", "VID >= 40\r", {1, 40}},
        {"the top record itself is not looked at", "VID = 1\r", {1, 1}},
        {"N repeats V from the record after the top", "VID >= 40\rNN", {1, 40, 41, 42}},
        {"a name in any case, blanks optional", "Vname=ITEM 77\r", {1, 77}},
        {"a field by number", "V#2 > 49.5\r", {1, 100}},
        {"an empty reply cancels and keeps the last query", "VID > 90\rV\rN", {1, 91, 91, 92}},
        {"N after a byte search repeats that one", "VID = 50\r/ITEM 6\rN", {1, 50, 60, 61}},
        {"N after V after a byte search repeats V", "/ITEM 6\rVID >= 80\rN", {1, 6, 80, 81}},
        {"a cancelled byte search leaves N to V", "VID >= 80\r/\rN", {1, 80, 80, 81}},
        {"N without any search asks as / does", "NITEM 9\r", {1, 9}},
        {"text is compared whole: ITEM 9 is not ITEM 90", "\0OVNAME = ITEM 9\r"s, {1, 81, 81}},
        {"N after the last match: Not Found, nothing moves", "VID >= 99\rNN", {1, 99, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueRun run(items(100));
        run.run("D" + c.keys);
        EXPECT_EQ(run.status, 0);
        auto tops = run.tops();
        ASSERT_FALSE(tops.empty());
        tops.erase(tops.begin());  // the hex page
        EXPECT_EQ(tops, c.tops);
    }
}

TEST(ValueFind, TheMatchingFieldIsMarkedInBothFormats) {
    ValueRun run(items(100));
    const auto waits = run.run("DVID >= 40\rVAMOUNT = 30\rVNAME > ITEM 7\rTVNAME = ITEM 99\r\0I"s);
    // Waits: hex page, table, ID, AMOUNT, NAME, T, NAME in one record, PgUp.
    ASSERT_EQ(waits.size(), 8u);
    EXPECT_EQ(waits[1].marks, "");
    EXPECT_EQ(waits[2].top, 40);
    EXPECT_EQ(waits[2].marks, "4:9-14");
    EXPECT_EQ(waits[3].top, 60);
    EXPECT_EQ(waits[3].marks, "4:16-39");
    EXPECT_EQ(waits[4].top, 70);  // bytewise, ITEM 61 to ITEM 69 come before ITEM 7, ITEM 70 after it
    EXPECT_EQ(waits[4].marks, "4:41-60");
    EXPECT_EQ(waits[6].top, 99);
    EXPECT_EQ(waits[6].marks, "6:43-79");  // the NAME line of the single format
    EXPECT_EQ(waits[7].top, 98);
    EXPECT_EQ(waits[7].marks, "");  // plain once the screen changes
}

TEST(ValueFind, NotFoundStaysOnRow24UntilTheNextKey) {
    ValueRun run(items(100));
    const auto waits = run.run("DVID >= 40\rVID = 7\r\0I"s);
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_EQ(waits[3].top, 40);
    EXPECT_EQ(waits[3].row24, "Not Found");
    EXPECT_EQ(waits[3].row25, "");
    EXPECT_EQ(waits[3].marks, "4:9-14");  // the screen as it was
    EXPECT_EQ(waits[4].top, 20);
    EXPECT_EQ(waits[4].row24, "");
    EXPECT_NE(run.rig.display.transcript.find("Find Field Value >ID = 7\nNot Found\n"), std::string::npos);
}

TEST(ValueFind, ARefusedReplyIsAskedAgainUnderItsMessage) {
    ValueRun run(items(100));
    std::vector<std::pair<std::string, std::string>> prompts;  // rows 24 and 25 at the editor's line ends
    run.rig.display.onLineEnd = [&] {
        const Screen& screen = run.rig.console.screen();
        if (screen.windowTop() == 24) prompts.emplace_back(trimmed(screen.rowText(24)), trimmed(screen.rowText(25)));
    };
    const auto waits = run.run("DVFOO = 1\rID < x\rID = 5\r");
    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[0].first, "Find Field Value >FOO = 1");
    EXPECT_EQ(prompts[1].second, "No field named FOO");
    EXPECT_EQ(prompts[2], (std::pair<std::string, std::string>{"Find Field Value >ID < x", "No field named FOO"}));
    EXPECT_EQ(prompts[3].second, "Not a number: x");
    EXPECT_EQ(prompts[4].first, "Find Field Value >ID = 5");
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[2].top, 5);
    EXPECT_EQ(waits[2].row25, "");
}

TEST(ValueFind, MReadsTheFloatsAsMBF) {
    // Record 2's AMOUNT holds 12.5 as MBF (exponent 84, mantissa 48 00 ...), record 3's as IEEE.
    std::string bytes = items(3);
    const unsigned char mbf[8] = {0, 0, 0, 0, 0, 0, 0x48, 0x84};
    std::memcpy(bytes.data() + 30 + 2, mbf, 8);
    const double ieee = 12.5;
    std::memcpy(bytes.data() + 60 + 2, &ieee, 8);
    for (const auto& [keys, top] : {std::pair{"DVAMOUNT = 12.5\r", 3}, std::pair{"DMVAMOUNT = 12.5\r", 2}}) {
        SCOPED_TRACE(keys);
        ValueRun run(bytes);
        run.run(keys);
        EXPECT_EQ(run.waits.back().top, top);
    }
}

TEST(ValueFind, PromptsTakeRows24And25WholeOverThePartialRecordsNote) {
    // End shows records 16 to 35, the 35th of 12 bytes, and its note on row 24: each prompt
    // starts on blank rows, and the note is back once the prompt is cancelled.
    for (const char* keys : {"V\r", "/\r", "G35\r"}) {
        SCOPED_TRACE(keys);
        ValueRun run(items(34, 12));
        run.run("D\0O"s + keys);
        ASSERT_EQ(run.waits.size(), 4u);
        ASSERT_FALSE(run.prompts.empty());
        EXPECT_EQ(run.waits[2].row24, "Record  35 has  12 of  30 bytes");
        EXPECT_EQ(run.prompts[0].second, "");
        EXPECT_TRUE(run.prompts[0].first.ends_with(">")) << run.prompts[0].first;
        EXPECT_EQ(run.waits[3].row24, "Record  35 has  12 of  30 bytes");
    }
}

// The finder on its own, in blocks of `blockBytes`, from the given top record.
struct FinderRig {
    FinderRig(const std::string& bytes, std::size_t blockBytes)
        : rig(bytes), steps(rig.console), finder(rig.state, rig.console, steps, readFindReply) {
        rig.state.recordLayout = worked();
        rig.asViewer();
        format.emplace(rig.state.recordLayout);
        values.emplace(rig.state, rig.console, steps, *format, finder, blockBytes);
    }
    FindResult ask(std::string_view reply, std::int64_t top) {
        rig.display.typeEach(std::string(reply) + "\r");
        return values->ask(top, false);
    }

    ViewerRig rig;
    StepRunner steps;
    Finder finder;
    std::optional<RecordFormat> format;
    std::optional<ValueFinder> values;
};

TEST(ValueFind, BlocksOfWholeRecordsUpToThePartialLastOne) {
    // 34 whole records and a 35th of 12 bytes (its ID and AMOUNT, 2 bytes of NAME), in blocks
    // of 1, 3 and 34 records and one of less than a record.
    for (const std::size_t blockBytes : {std::size_t{30}, std::size_t{100}, std::size_t{1020}, std::size_t{7}}) {
        SCOPED_TRACE(blockBytes);
        FinderRig f(items(34, 12), blockBytes);
        for (int k = 2; k <= 35; ++k) {
            const FindResult found = f.ask("ID = " + std::to_string(k), 1);
            ASSERT_EQ(found.outcome, FindOutcome::found) << k;
            EXPECT_EQ(found.match, (k - 1) * 30 + 1);
            const FindResult amount = f.ask("AMOUNT = " + std::to_string(k / 2.0), k - 1);
            if (k <= 34) {
                ASSERT_EQ(amount.outcome, FindOutcome::found) << k;
                EXPECT_EQ(amount.match, (k - 1) * 30 + 3);
            }
        }
        // The partial record's NAME is cut: even <> finds nothing there.
        EXPECT_EQ(f.ask("NAME <> x", 34).outcome, FindOutcome::notFound);
        EXPECT_EQ(f.ask("ID = 36", 1).outcome, FindOutcome::notFound);
        EXPECT_EQ(f.ask("ID > 0", 35).outcome, FindOutcome::notFound);
        EXPECT_EQ(f.values->repeat(33, false).outcome, FindOutcome::found);
    }
}

TEST(ValueFind, AFailedReadIsGivenUpWithEscapeAndTheViewStays) {
    ValueRun run(items(100));
    int waits = 0;
    run.rig.display.onPause = [](int pause) { return pause == 2; };
    // The file loses its end once the table is shown.
    std::vector<std::string> rows2;
    run.rig.display.type({});
    for (Key key : ScriptedDisplay::keysFrom("DVID = 99\r\0P"s)) run.rig.display.type({key});
    run.rig.display.type({ch('Q')});
    run.rig.display.beforeWait = [&] {
        const Screen& screen = run.rig.console.screen();
        if (screen.windowTop() != 2) return;
        if (++waits == 2) {
            EXPECT_EQ(::truncate(run.rig.path.c_str(), 1500), 0);
        }
        rows2.push_back(trimmed(screen.rowText(2).substr(0, 22)));
    };
    EXPECT_EQ(endStatusOf([&] { startViewer(run.rig.state, run.rig.console, readFindReply, run.rig.view); }), 0);
    EXPECT_EQ(run.rig.display.pauses, 2);
    // After Escape the table of record 1 is as it was, and the keys are taken again: Down.
    ASSERT_EQ(rows2.size(), 4u);
    EXPECT_EQ(rows2[2], "Starting Record =  1");
    EXPECT_EQ(rows2[3], "Starting Record =  2");
    EXPECT_EQ(run.rig.console.reportsAfterRestore(),
              std::vector<std::string>{"trelvix: DATA.BIN: read: the input file ends before byte 3000"});
}

TEST(ValueFind, ProgressRowAndEscapeDuringALongSearch) {
    TempDir dir("trelvix-value");
    const std::string path = (dir.path() / "sparse.bin").string();
    writeBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{64} << 30), 0);
    PatientDisplay display("Find Field Value >", false);
    FlakyPrinter printer;
    Console console(display, printer);
    RunState state;
    state.inName = "SPARSE.BIN";
    state.files.input = InputFile::open(path);
    state.recordLayout = worked();
    display.type({});
    display.typeEach("DVID = 1\r");
    display.type({ext(scan::down)});
    display.type({ch('Q')});
    std::vector<std::string> rows2;
    display.beforeWait = [&] {
        if (console.screen().windowTop() == 2) rows2.push_back(trimmed(console.screen().rowText(2).substr(0, 22)));
    };
    EXPECT_EQ(endStatusOf([&] { startViewer(state, console, readFindReply); }), 0);
    EXPECT_EQ(display.row24, "Find Field Value >ID = 1");
    EXPECT_TRUE(display.row25.starts_with("Searching... ")) << display.row25;
    EXPECT_TRUE(display.row25.ends_with("% (Esc stops)")) << display.row25;
    // After Escape the table as it was, and Down taken.
    ASSERT_EQ(rows2.size(), 4u);
    EXPECT_EQ(rows2[2], "Starting Record =  1");
    EXPECT_EQ(rows2[3], "Starting Record =  2");
}

}  // namespace
