// Replies through the console: the prompt and the edited reply on the screen and in the
// transcript, refusal and overflow with "Redo from start", wrapping and scrolling of a long
// reply, the cursor's visibility, and "*Break*" ending the program.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "support/scripted_display.h"

using namespace std::literals;

namespace {

// Queues keystrokes on a scripted display, runs a console prompt or key read against them, and
// compares the returned value, the screen cells with the cursor, and the transcript. The screen
// follows the editing as it happens, while the transcript receives the reply only in its final
// form, so the two are checked separately. Keys must be queued before the call that reads them,
// because a wait that finds none left ends the program as a break. Table tests build a new console
// for each case, so that text, marks and cursor position cannot carry over.
TEST(PromptLine, ReplyFollowsThePromptOnOneLine) {
    ScriptedConsole s;
    // The backspace takes the X away again, giving DATA.BIN. The literal is split because "\x08A"
    // would be read as one longer hexadecimal escape.
    s.display.type("DATX\x08" "A.BIN\n");
    EXPECT_EQ(s.console.promptLine("Input File >"), "DATA.BIN");
    EXPECT_EQ(s.display.transcript, "Input File >DATA.BIN\n");
    EXPECT_EQ(trimmed(s.console.screen().rowText(1)), "Input File >DATA.BIN");
    EXPECT_EQ(s.console.screen().cursorRow(), 2);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
}

// The 12-character prompt starts at column 71, so ten characters fit and " >" goes to row 2; it is
// not moved whole to the next row. This break puts a line end into the transcript, whereas a wrap
// inside the reply does not.
TEST(PromptLine, PromptIsWrittenWithoutTheItemRule) {
    ScriptedConsole s;
    s.console.writeText(std::string(70, '-'));
    s.display.type("ab\n");
    s.console.promptLine("Name of it >");
    EXPECT_EQ(s.console.screen().rowText(1), std::string(70, '-') + "Name of it");
    EXPECT_EQ(trimmed(s.console.screen().rowText(2)), " >ab");
    EXPECT_EQ(s.display.transcript, std::string(70, '-') + "Name of it\n >ab\n");
}

// A comma outside quotes refuses the reply, while the same comma inside quotes is accepted and the
// quotes are removed from the result. The refusal leaves an empty row before its message, and the
// prompt is then written again, so the second reply stands on row 4.
TEST(PromptLine, RefusedReplyIsAskedAgain) {
    ScriptedConsole s;
    s.display.type("two,words\n\"two, words\"\n");
    EXPECT_EQ(s.console.promptLine("Name? "), "two, words");
    EXPECT_EQ(s.display.transcript, "Name? two,words\n\nRedo from start\nName? \"two, words\"\n");
    const Screen& screen = s.console.screen();
    EXPECT_EQ(trimmed(screen.rowText(1)), "Name? two,words");
    EXPECT_EQ(trimmed(screen.rowText(2)), "");
    EXPECT_EQ(trimmed(screen.rowText(3)), "Redo from start");
    EXPECT_EQ(trimmed(screen.rowText(4)), "Name? \"two, words\"");
    EXPECT_EQ(screen.cursorRow(), 5);
}

// 40000 is above 32767, the largest signed 16-bit value. That adds an "Overflow" line before the
// redo message, which a malformed reply does not get.
TEST(PromptInteger, OverflowThenRedoFromStart) {
    ScriptedConsole s;
    s.display.type("40000\n-5\n");
    EXPECT_EQ(s.console.promptInteger("Width >"), -5);
    EXPECT_EQ(s.display.transcript, "Width >40000\n\nOverflow\nRedo from start\nWidth >-5\n");
}

// An empty reply counts as 0 and is not asked again. &HFFFF is taken as a 16-bit pattern and so
// gives -1, and 2.5 gives 2, which rounding halves upward would break.
TEST(PromptInteger, Replies) {
    const struct {
        const char* keys;
        int value;
        const char* transcript;
    } cases[] = {
        {"\n", 0, "N>\n"},
        {"12,5\n7\n", 7, "N>12,5\n\nRedo from start\nN>7\n"},
        {"abc\n&HFFFF\n", -1, "N>abc\n\nRedo from start\nN>&HFFFF\n"},
        {"2.5\n", 2, "N>2.5\n"},
    };
    for (const auto& c : cases) {
        ScriptedConsole s;
        s.display.type(c.keys);
        EXPECT_EQ(s.console.promptInteger("N>"), c.value) << c.keys;
        EXPECT_EQ(s.display.transcript, c.transcript) << c.keys;
    }
}

// 5000000000 does not fit in 32 bits but must come back whole. The twenty nines exceed even 64
// bits, so that reply is refused and the 1 after it is the result. Blanks around a number are
// ignored.
TEST(PromptLong, Replies) {
    const struct {
        const char* keys;
        std::int64_t value;
    } cases[] = {
        {"&H100\n", 256},
        {"  17  \n", 17},
        {"5000000000\n", 5000000000},
        {"99999999999999999999\n1\n", 1},
    };
    for (const auto& c : cases) {
        ScriptedConsole s;
        s.display.type(c.keys);
        EXPECT_EQ(s.console.promptLong("Start >"), c.value) << c.keys;
    }
}

// The prompt leaves five columns, so "01234" ends row 1 and the other ten characters go to row 2.
// Enter then moves to row 3.
TEST(PromptLine, LongReplyWrapsAndEnterEndsBelowIt) {
    ScriptedConsole s;
    const std::string prompt(75, 'p');
    s.display.type("0123456789ABCDE\n");
    EXPECT_EQ(s.console.promptLine(prompt), "0123456789ABCDE");
    EXPECT_EQ(s.console.screen().rowText(1), prompt + "01234");
    EXPECT_EQ(trimmed(s.console.screen().rowText(2)), "56789ABCDE");
    EXPECT_EQ(s.console.screen().cursorRow(), 3);
    EXPECT_EQ(s.display.transcript, prompt + "0123456789ABCDE\n");
}

TEST(PromptLine, EnterWritesTheLineEndFromTheRowOfTheEditPosition) {
    ScriptedConsole s;
    // The sv suffix keeps the zero byte that introduces the Home scan code; a plain C string would
    // end there.
    s.display.type("0123456789\0\x47\n"sv);  // Home before Enter
    s.console.promptLine(std::string(75, 'p'));
    // Home puts the edit position back on row 1, so Enter goes to row 2 although the wrapped
    // "56789" stands there.
    EXPECT_EQ(s.console.screen().cursorRow(), 2);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
}

// The reply's last character lands in column 80. The move to the next row must not happen both for
// the full row and for Enter, or the cursor would end on row 3.
TEST(PromptLine, ReplyFillingTheRowLeavesNoEmptyRow) {
    ScriptedConsole s;
    s.display.type("12345\n");
    s.console.promptLine(std::string(75, 'p'));
    EXPECT_EQ(s.console.screen().rowText(1), std::string(75, 'p') + "12345");
    EXPECT_EQ(s.console.screen().cursorRow(), 2);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
}

TEST(PromptLine, WrappingOnTheWindowBottomScrollsTheWindow) {
    ScriptedConsole s;
    // Row 25 lies outside the scrolling rows, so its text has to survive both scrolls.
    s.console.setCursor(25, 1, std::nullopt);
    s.console.writeText("STATUS");
    s.console.setCursor(24, 1, std::nullopt);
    s.display.type("0123456789\n");
    s.console.promptLine(std::string(75, 'p'));
    const Screen& screen = s.console.screen();
    // One scroll for the wrapped reply and one for the line end after it.
    EXPECT_EQ(screen.rowText(22), std::string(75, 'p') + "01234");
    EXPECT_EQ(trimmed(screen.rowText(23)), "56789");
    EXPECT_EQ(trimmed(screen.rowText(24)), "");
    EXPECT_EQ(trimmed(screen.rowText(25)), "STATUS");
    EXPECT_EQ(screen.cursorRow(), 24);
}

TEST(PromptLine, OnRow25BelowTheWindowAReplyStaysOnItsRow) {
    ScriptedConsole s;
    s.console.setCursor(24, 1, std::nullopt);
    s.console.writeText("ABOVE");
    s.console.setCursor(25, 1, std::nullopt);
    std::string reply;
    // With the prompt in column 1, the character at index i belongs at position i + 2. Index 79 is
    // therefore position 81, which falls on column 1 again, and indexes 79 to 84 cover columns 1
    // to 6, the prompt included.
    for (int i = 0; i < 85; ++i) reply += static_cast<char>('0' + i % 10);
    s.display.type(reply + "\n");
    EXPECT_EQ(s.console.promptLine(">"), reply);
    // The line end on row 25 returns to its column 1, so the last six characters come over
    // the start of the row.
    EXPECT_EQ(s.console.screen().rowText(25), reply.substr(79, 6) + reply.substr(5, 74));
    EXPECT_EQ(trimmed(s.console.screen().rowText(24)), "ABOVE");
    EXPECT_EQ(s.console.screen().cursorRow(), 25);
    EXPECT_EQ(s.console.screen().cursorColumn(), 1);
}

// Edits of a reply on row 25 below the window, where characters 80 apart share a cell: each cell
// shows the last character of the text there, a cell that only a longer earlier text reached
// is blank, the others keep what the row held, and every cell written loses its mark.
TEST(PromptLine, EditsOnRow25ShowTheLastCharacterOfEachCell) {
    std::string digits;  // 100 characters, each the last digit of its position from 1
    for (int i = 1; i <= 100; ++i) digits += static_cast<char>('0' + i % 10);
    struct Case {
        const char* description;
        std::string row;  // row 25 before the prompt ">" at its column 1
        std::string keys;
        std::string shown;
        std::string marks;  // the row's marked columns afterwards, as "^"
    };
    // The automatic return type drops the reference that append gives, so the caller receives a
    // string of its own and not a reference to the dead parameter.
    const auto cat = [](std::string a, const std::string& b) { return a.append(b); };
    const std::string hashes(80, '#');
    // In the backspace case 100 digits reach position 101 and so overwrite the prompt in column 1.
    // After 30 backspaces 70 digits remain in columns 2 to 71; column 1 and columns 72 to 80 turn
    // blank, and the prompt is not drawn again.
    const Case cases[] = {
        {"a short reply leaves the rest of the row", hashes, "abc\n", cat(">abc", std::string(76, '#')),
         cat("    ", std::string(76, '^'))},
        {"the text comes round over the row's start", hashes, digits.substr(0, 85) + "\n",
         cat(digits.substr(79, 6), digits.substr(5, 74)), ""},
        {"a character typed under a later one stays hidden", hashes, digits.substr(0, 85) + "\0\x47" "X\n"s,
         cat(digits.substr(79, 6), digits.substr(5, 74)), ""},
        {"backspaces blank the cells only the longer text reached", hashes, digits + std::string(30, '\b') + "\n",
         cat(cat(" ", digits.substr(0, 70)), std::string(9, ' ')), ""},
        {"a cleared reply blanks the whole row", hashes, digits + "\x1b" "ok\n", cat(" ok", std::string(77, ' ')), ""},
        {"a cell written with the character it held loses its mark", std::string(80, 'a'), "aaa\n",
         cat(">aaa", std::string(76, 'a')), cat("    ", std::string(76, '^'))},
    };
    for (const Case& c : cases) {
        ScriptedConsole s;
        s.console.setCursor(25, 1, std::nullopt);
        s.console.writeText(c.row);
        // Marking comes after filling the row, because writing a cell removes its mark. The cursor
        // then has to return to column 1 for the prompt.
        s.console.highlightCells(25, 1, 80);
        s.console.setCursor(25, 1, std::nullopt);
        s.display.type(c.keys);
        s.console.promptLine(">");
        EXPECT_EQ(s.console.screen().rowText(25), c.shown) << c.description;
        std::string marks;
        const auto marked = s.console.screen().rowHighlights(25);
        for (int k = 0; k < Screen::columns; ++k) marks += marked[k] ? '^' : ' ';
        // Only trailing blanks are trimmed, so four leading blanks in the expected marks mean that
        // columns 1 to 4 lost theirs.
        EXPECT_EQ(trimmed(marks), c.marks) << c.description;
    }
}

TEST(PromptLine, ReplyWhoseStartScrollsOutOfASmallWindow) {
    ScriptedConsole s;
    // Two rows hold 160 characters, but prompt and reply need 202. The first row, with the prompt
    // and indexes 0 to 77, scrolls away, leaving indexes 78 to 157 on row 24 and the rest on row
    // 25.
    s.console.setScrollWindow(24, 25);
    std::string reply;
    for (int i = 0; i < 200; ++i) reply += static_cast<char>('a' + i % 26);
    s.display.type(reply + "\0\x47" "X\n"s);  // Home, then X over the first character
    std::string edited = reply;
    // The X replaces a character that is no longer visible, so it must appear in the result and
    // the transcript while both rows stay as they were.
    edited[0] = 'X';
    EXPECT_EQ(s.console.promptLine("P>"), edited);
    EXPECT_EQ(s.console.screen().rowText(24), reply.substr(78, 80));
    EXPECT_EQ(trimmed(s.console.screen().rowText(25)), reply.substr(158));
    EXPECT_EQ(s.display.transcript, "P>"s.append(edited).append("\n"));
}

TEST(PromptLine, ShorterTextIsBlankedOnTheScreen) {
    ScriptedConsole s;
    // The 90 characters reach row 2, so Escape has to blank cells on both rows before "ok" is
    // typed.
    s.display.type(std::string(90, 'x') + "\x1b" "ok\n");
    EXPECT_EQ(s.console.promptLine("> "), "ok");
    EXPECT_EQ(trimmed(s.console.screen().rowText(1)), "> ok");
    EXPECT_EQ(trimmed(s.console.screen().rowText(2)), "");
    EXPECT_EQ(s.display.transcript, "> ok\n");
}

TEST(PromptLine, TooLongReplyBeepsAndKeeps255) {
    ScriptedConsole s;
    s.display.type(std::string(256, 'x') + "\0\x48\n"s);  // and a refused cursor up
    EXPECT_EQ(s.console.promptLine(""), std::string(255, 'x'));
    // One beep is for the 256th character, which is dropped without refusing the reply, and one
    // for the cursor key.
    EXPECT_EQ(s.display.beeps, 2);
}

// Records whether the cursor was shown while the display waited for a key.
class VisibilityDisplay : public ScriptedDisplay {
public:
    Key waitKey(const Screen& screen) override {
        // The flag is combined with its old value, so a single wait with a hidden cursor leaves it
        // false for good.
        shownWhileWaiting = shownWhileWaiting && screen.cursorVisible();
        // Recorded before the key is taken, so each digit shows the state left by the keys before
        // it.
        insertCursors += screen.insertCursor() ? '1' : '0';
        return ScriptedDisplay::waitKey(screen);
    }
    bool shownWhileWaiting = true;
    std::string insertCursors;  // the insert cursor at each wait
};

TEST(PromptLine, CursorIsShownWhileEditingAndRestoredAfter) {
    for (bool visible : {false, true}) {
        VisibilityDisplay display;
        MemoryPrinter printer;
        Console console(display, printer);
        console.setCursor(std::nullopt, std::nullopt, visible);
        display.type("a\n");
        console.promptLine(">");
        EXPECT_TRUE(display.shownWhileWaiting);
        EXPECT_EQ(console.screen().cursorVisible(), visible);
    }
}

TEST(PromptLine, InsertModeShowsTheInsertCursor) {
    VisibilityDisplay display;
    MemoryPrinter printer;
    Console console(display, printer);
    // Left moves back onto the inserted b, and c then overwrites it, giving "ac". The six waits
    // see the insert cursor only before b and before Left.
    display.type("a\0\x52" "b\0\x4b" "c\n"sv);  // Insert, then Left ends insert mode
    EXPECT_EQ(console.promptLine(">"), "ac");
    EXPECT_EQ(display.insertCursors, "001100");
    EXPECT_FALSE(console.screen().insertCursor());
}

TEST(Break, CtrlCAndCtrlBreakAndTheEndOfInputEndTheProgram) {
    const struct {
        // A std::string, since some of these keys contain zero bytes.
        std::string keys;
        const char* transcript;
    } cases[] = {
        {"ab\x03", "P>ab*Break*\n"},
        {"ab\0\0"s, "P>ab*Break*\n"},
        {"ab", "P>ab*Break*\n"},
        {"", "P>*Break*\n"},
        {"abc\0\x47\x03"s, "P>abc*Break*\n"},  // from Home: the reply is not overwritten
    };
    for (const auto& c : cases) {
        ScriptedConsole s;
        s.display.type(c.keys);
        EXPECT_EQ(endStatusOf([&] { s.console.promptLine("P>"); }), breakStatus);
        EXPECT_EQ(s.display.transcript, c.transcript);
        const std::string transcript = c.transcript;
        // The transcript's closing line end is cut off, because row text has none.
        EXPECT_EQ(trimmed(s.console.screen().rowText(1)), transcript.substr(0, transcript.size() - 1));
    }
}

// No keys are queued, so the first wait already breaks. The break text follows whatever stands on
// the line, be it a prompt or ordinary output.
TEST(Break, AtANumberPromptAndAtAKey) {
    ScriptedConsole s;
    EXPECT_EQ(endStatusOf([&] { s.console.promptInteger("N>"); }), breakStatus);
    EXPECT_EQ(s.display.transcript, "N>*Break*\n");

    ScriptedConsole t;
    t.console.writeText("Choose ");
    EXPECT_EQ(endStatusOf([&] { t.console.readKey(); }), breakStatus);
    EXPECT_EQ(t.display.transcript, "Choose *Break*\n");
}

TEST(Keys, ReadKeyAndPollKey) {
    ScriptedConsole s;
    s.display.type("\0\x47" "a"sv);
    const Key home = s.console.readKey();
    EXPECT_EQ(home.code, 0);
    EXPECT_EQ(home.scanCode, scan::home);
    EXPECT_EQ(s.console.readKey(), Key::character('a'));

    // Unlike a wait, a poll without a key reports nothing and does not end the program.
    EXPECT_FALSE(s.console.pollKey().has_value());
    s.display.typeAhead("\0\x51"sv);
    EXPECT_EQ(s.console.pollKey(), Key::extended(scan::pageDown));
    EXPECT_FALSE(s.console.pollKey().has_value());
    EXPECT_TRUE(s.display.transcript.empty());
}

// Escape counts only when it is the next key: with x in front the answer is no and x stays queued.
// Once x is read, Escape is found and removed, so a further check fails.
TEST(Keys, EscapeDuringRetryTakesOnlyEscape) {
    ScriptedConsole s;
    s.display.typeAhead("x\x1b");
    EXPECT_FALSE(s.console.escapeDuringRetry(0));
    EXPECT_EQ(s.console.pollKey(), Key::character('x'));
    EXPECT_TRUE(s.console.escapeDuringRetry(0));
    EXPECT_FALSE(s.console.escapeDuringRetry(0));
}

}  // namespace
