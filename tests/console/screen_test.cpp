// The screen rules through the console's writing operations: the deferred line end, the item
// rule, scrolling inside the window and clearing it, each with the transcript it produces.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/scripted_display.h"

namespace {

// Filling column 80 moves the cursor to column 81, not to the next row. The line end comes with
// the next character and stands before the x in the transcript.
TEST(ScreenRules, EightyCharactersLeaveTheLineEndPending) {
    ScriptedConsole s;
    const std::string full(80, 'a');
    s.console.writeText(full);
    EXPECT_EQ(s.console.screen().cursorRow(), 1);
    EXPECT_EQ(s.console.screen().cursorColumn(), 81);
    s.console.writeText("x");
    EXPECT_EQ(s.console.screen().rowText(1), full);
    EXPECT_EQ(trimmed(s.console.screen().rowText(2)), "x");
    EXPECT_EQ(s.display.transcript, full + "\nx");
}

// The line end left pending by 80 characters and the one writeLine adds must count as one, or row
// 2 would be empty.
TEST(ScreenRules, WriteLineOfEightyAdvancesOneRow) {
    ScriptedConsole s;
    const std::string full(80, 'a');
    s.console.writeLine(full);
    s.console.writeLine("next");
    EXPECT_EQ(s.console.screen().rowText(1), full);
    EXPECT_EQ(trimmed(s.console.screen().rowText(2)), "next");
    EXPECT_EQ(s.console.screen().cursorRow(), 3);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
    EXPECT_EQ(s.display.transcript, full + "\nnext\n");
}

// 74 + 10 characters pass column 80, so the whole text moves to row 2 and the transcript gets a
// line end before it.
TEST(ScreenRules, ItemRuleStartsATextThatDoesNotFitOnANewRow) {
    ScriptedConsole s;
    s.console.writeText(std::string(74, '-'));
    s.console.writeText("0123456789");
    EXPECT_EQ(trimmed(s.console.screen().rowText(2)), "0123456789");
    EXPECT_EQ(s.display.transcript, std::string(74, '-') + "\n0123456789");

    // A text that fits exactly stays on the row; the empty text inserts nothing.
    ScriptedConsole t;
    t.console.writeText(std::string(70, '-'));
    t.console.writeText("0123456789");
    // The row is full here with its line end pending; this call must not bring it out.
    t.console.writeText("");
    EXPECT_EQ(t.console.screen().rowText(1), std::string(70, '-') + "0123456789");
    EXPECT_EQ(t.display.transcript.find('\n'), std::string::npos);
}

// 162 characters fit no row, but the cursor is already in column 1, so the item rule adds no line
// end; one would leave row 1 empty. Each wrap puts a line end in the transcript.
TEST(ScreenRules, LongTextStartsAtTheCursorInColumnOneAndWraps) {
    ScriptedConsole s;
    const std::string text = std::string(80, 'a') + std::string(80, 'b') + "cc";
    s.console.writeText(text);
    EXPECT_EQ(s.console.screen().rowText(1), std::string(80, 'a'));
    EXPECT_EQ(s.console.screen().rowText(2), std::string(80, 'b'));
    EXPECT_EQ(trimmed(s.console.screen().rowText(3)), "cc");
    EXPECT_EQ(s.display.transcript, std::string(80, 'a') + "\n" + std::string(80, 'b') + "\ncc");
}

// A line end on row 5 scrolls rows 3 to 5 alone. After the last one the bottom row is blank and
// the two rows above it hold the last two lines.
TEST(ScreenRules, ScrollingMovesOnlyTheWindowsRows) {
    ScriptedConsole s;
    s.console.resetScrollWindow();
    s.console.writeLine("HEADER");
    s.console.setCursor(6, 1, std::nullopt);
    s.console.writeText("BELOW");
    s.console.setScrollWindow(3, 5);
    for (const char* line : {"one", "two", "three", "four"}) s.console.writeLine(line);
    const Screen& screen = s.console.screen();
    EXPECT_EQ(trimmed(screen.rowText(1)), "HEADER");
    EXPECT_EQ(trimmed(screen.rowText(2)), "");
    EXPECT_EQ(trimmed(screen.rowText(3)), "three");
    EXPECT_EQ(trimmed(screen.rowText(4)), "four");
    EXPECT_EQ(trimmed(screen.rowText(5)), "");
    EXPECT_EQ(trimmed(screen.rowText(6)), "BELOW");
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenRules, StartWindowLeavesRow25Alone) {
    ScriptedConsole s;
    s.console.setCursor(25, 1, std::nullopt);
    s.console.writeText("STATUS");
    s.console.setScrollWindow(1, 24);
    for (int i = 0; i < 30; ++i) s.console.writeLine("line " + std::to_string(i));
    EXPECT_EQ(trimmed(s.console.screen().rowText(1)), "line 7");
    EXPECT_EQ(trimmed(s.console.screen().rowText(23)), "line 29");
    EXPECT_EQ(trimmed(s.console.screen().rowText(25)), "STATUS");
}

// The only row is both top and bottom, so the line end scrolls its text away and the cursor stays.
TEST(ScreenRules, OneRowWindowIsBlankedByALineEnd) {
    ScriptedConsole s;
    s.console.setScrollWindow(25, 25);
    s.console.writeLine("gone");
    EXPECT_EQ(trimmed(s.console.screen().rowText(25)), "");
    EXPECT_EQ(s.console.screen().cursorRow(), 25);
}

// clearWindow blanks the window's rows alone and puts the cursor at the start of its top row.
TEST(ScreenRules, ClearWindowOfRows24And25) {
    ScriptedConsole s;
    s.console.resetScrollWindow();
    for (int i = 1; i <= 25; ++i) {
        s.console.setCursor(i, 1, std::nullopt);
        s.console.writeText("row " + std::to_string(i));
    }
    s.console.setScrollWindow(24, 25);
    s.console.clearWindow();
    EXPECT_EQ(trimmed(s.console.screen().rowText(23)), "row 23");
    EXPECT_EQ(trimmed(s.console.screen().rowText(24)), "");
    EXPECT_EQ(trimmed(s.console.screen().rowText(25)), "");
    EXPECT_EQ(s.console.screen().cursorRow(), 24);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
    // Positioning and clearing change only the model.
    EXPECT_EQ(s.display.transcript.find("\n\n"), std::string::npos);
}

// Checked where assertions are compiled in (the sanitizer build).
TEST(ScreenRulesDeathTest, CursorOutsideTheWindowOrPastColumn80IsAProgrammingError) {
    ScriptedConsole s;
    s.console.setScrollWindow(5, 10);
    // With assertions on, the statement runs in a child process, so the failing call leaves this
    // console as it was. With NDEBUG it runs in place and no death is expected.
    EXPECT_DEBUG_DEATH(s.console.setCursor(4, 1, std::nullopt), "");
    // Column 81 can be reached by writing, as a pending line end, but not set.
    EXPECT_DEBUG_DEATH(s.console.setCursor(5, 81, std::nullopt), "");
    EXPECT_DEBUG_DEATH(s.console.setCursor(std::nullopt, 0, std::nullopt), "");
    s.console.setCursor(25, 80, std::nullopt);  // row 25 is allowed below any window
    EXPECT_EQ(s.console.screen().cursorRow(), 25);
}

// A space stands where a minus would, and another follows the digits. The 64-bit minimum has no
// positive counterpart in its type, so negating it before conversion would overflow.
TEST(FormatNumber, Table) {
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {
        {0, " 0 "},
        {25, " 25 "},
        {-7, "-7 "},
        {-2147483648LL, "-2147483648 "},
        {2147483647, " 2147483647 "},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 "},
        {std::numeric_limits<std::int64_t>::max(), " 9223372036854775807 "},
    };
    for (const auto& c : cases) EXPECT_EQ(Console::formatNumber(c.value), c.text) << c.value;
}

}  // namespace

namespace {

// Bit 0 is column 1, and to_string puts the highest bit first. Reading it backwards makes the
// string run from column 1, so 0111 at the start marks columns 2 to 4.
std::string marksOf(const Screen& screen, int row) {
    std::string marks = screen.rowHighlights(row).to_string();  // column 80 first
    return {marks.rbegin(), marks.rend()};
}

}  // namespace

// Reverse video lasts until a cell is written or blanked; scrolling carries it with its row;
// the stream transcript never sees it.
TEST(ScreenRules, MarksLastUntilTheCellIsWrittenAgain) {
    ScriptedConsole s;
    s.console.setScrollWindow(2, 4);
    s.console.writeLine("abcdef");
    // Marking changes no character, yet the version must rise.
    const std::uint64_t before = s.console.screen().version();
    s.console.highlightCells(2, 2, 4);
    s.console.highlightCells(3, 80, 80);
    EXPECT_GT(s.console.screen().version(), before);
    const Screen& screen = s.console.screen();
    EXPECT_EQ(marksOf(screen, 2), "0111" + std::string(76, '0'));
    s.console.setCursor(2, 3, std::nullopt);
    // Writing column 3 clears the mark there and leaves columns 2 and 4 marked: 0111 becomes 0101.
    s.console.writeText("X");
    EXPECT_EQ(marksOf(screen, 2), "0101" + std::string(76, '0'));
    EXPECT_EQ(trimmed(screen.rowText(2)), "abXdef");
    // Two line ends from the window's bottom row scroll row 3's mark up to row 2; row 2's go.
    s.console.setCursor(4, 1, std::nullopt);
    // One line end on row 4 scrolls the window by one row, so row 3 and its mark in column 80
    // become row 2.
    s.console.writeLine();
    EXPECT_EQ(marksOf(screen, 2), std::string(79, '0') + "1");
    EXPECT_TRUE(screen.rowHighlights(3).none());
    s.console.highlightCells(4, 1, 80);
    s.console.clearWindow();
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(screen.rowHighlights(row).none()) << row;
    EXPECT_EQ(s.display.transcript, "abcdef\nX\n");
}
