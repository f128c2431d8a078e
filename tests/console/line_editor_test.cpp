// The line editor's keys as sequences of keys and the text, edit position and insert mode
// they leave.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/scripted_display.h"

using namespace std::string_view_literals;

namespace {

// The editor as the last key left it, with the number of keys it answered with a beep.
struct Applied {
    LineEditor editor;
    int beeps = 0;
};

// Starts from a new editor, so each sequence begins with an empty line in overwrite mode. Only
// beeps are counted; an enter or breakOff outcome is not noticed and does not stop the remaining
// keys.
Applied applyAll(std::string_view bytes) {
    Applied result;
    for (Key key : ScriptedDisplay::keysFrom(bytes)) {
        if (result.editor.apply(key) == LineEditor::Outcome::beep) ++result.beeps;
    }
    return result;
}

// The key bytes of a sequence, joined by appending (operator+ on temporaries trips a false
// warning of GCC 12).
template <typename... Parts>
std::string k(const Parts&... parts) {
    // A literal part is appended only up to its first zero byte. Extended keys keep their leading
    // zero because ext returns a std::string, which is appended by its length.
    std::string bytes;
    (bytes.append(parts), ...);
    return bytes;
}

// Extended keys as the bytes 0 and the scan code.
std::string ext(unsigned char scanCode) { return {'\0', static_cast<char>(scanCode)}; }

const std::string left = ext(scan::left), right = ext(scan::right), home = ext(scan::home),
                  end = ext(scan::end), ins = ext(scan::insert), del = ext(scan::del),
                  ctrlLeft = ext(scan::ctrlLeft), ctrlRight = ext(scan::ctrlRight),
                  ctrlEnd = ext(scan::ctrlEnd);

struct Case {
    const char* what;
    std::string keys;
    std::string text;
    // Counted from 0, and equal to the length of the text when the edit position is behind the
    // last character.
    std::size_t position;
    // Rows that leave out the last two fields still check them: overwrite mode at the end and no
    // beep on the way.
    bool insertMode = false;
    int beeps = 0;
};

void expectApplied(const Case& c) {
    const Applied applied = applyAll(c.keys);
    EXPECT_EQ(applied.editor.text(), c.text) << c.what;
    EXPECT_EQ(applied.editor.position(), c.position) << c.what;
    EXPECT_EQ(applied.editor.insertMode(), c.insertMode) << c.what;
    EXPECT_EQ(applied.beeps, c.beeps) << c.what;
}

TEST(LineEditor, KeySequences) {
    // Mode rows type an X afterwards, so that the text shows whether it replaced or inserted.
    // Moving ends insert mode, hence Ctrl+K before Ctrl+R in the row that expects XYabc. A Tab at
    // 8 goes on to 16, so the x lands there and leaves position 17; in overwrite mode a Tab from 1
    // blanks seven characters up to 8. The comma separates words: Ctrl+Left from the end of "one
    // two,three" stops at 8, then at 4. Refused keys change neither text nor mode.
    const Case cases[] = {
        {"typed characters", "abc", "abc", 3},
        {"overwrite is the default", k("abc", home, "X"), "Xbc", 1},
        {"insert mode inserts", k("abc", home, ins, "X"), "Xabc", 1, true},
        {"Ctrl+R switches insert mode", "abc\x0b\x12XY", "XYabc", 2, true},
        {"insert twice is overwrite again", k("abc", home, ins, ins, "X"), "Xbc", 1},
        {"left ends insert mode", k("abc", ins, left, "X"), "abX", 3},
        {"right ends insert mode", k("abc", home, ins, right, "X"), "aXc", 2},
        {"home ends insert mode", k("abc", ins, home, "X"), "Xbc", 1},
        {"end ends insert mode", k("abc", home, ins, end), "abc", 3},
        {"Ctrl+Left ends insert mode", k("ab cd", ins, ctrlLeft, "X"), "ab Xd", 4},
        {"Ctrl+End ends insert mode", k("abc", left, ins, ctrlEnd, "X"), "abX", 3},
        {"Escape ends insert mode", k("abc", ins, "\x1b" "X"), "X", 1},
        {"Backspace keeps insert mode", k("abc", ins, "\x08X"), "abX", 3, true},
        {"Delete keeps insert mode", k("abc", home, ins, del, "X"), "Xbc", 1, true},
        {"Tab keeps insert mode", k("ab", home, ins, "\x09"), "        ab", 8, true},
        {"Backspace deletes before", "abc\x08", "ab", 2},
        {"Backspace at the start deletes under", k("abc", home, "\x08"), "bc", 0},
        {"Backspace on nothing", "\x08", "", 0},
        {"Delete at the edit position", k("abc", home, right, del), "ac", 1},
        {"Delete at the end does nothing", k("abc", del), "abc", 3},
        {"left stops at the start", k("ab", left, left, left), "ab", 0},
        {"Ctrl+] is left", "ab\x1d" "X", "aX", 2},
        {"right at the end enters a blank", k("ab", right, "c"), "ab c", 4},
        {"Ctrl+\\ is right", k("ab", home, "\x1c" "X"), "aX", 2},
        {"Ctrl+K home and Ctrl+N end", "ab\x0b" "X\x0e" "Y", "XbY", 3},
        {"Tab to the next multiple of 8", "abc\x09", "abc     ", 8},
        {"Tab at a multiple of 8 goes a whole stop", "abcdefgh\x09" "x", "abcdefgh        x", 17},
        {"Tab overwrites", k("abcdefghij", home, right, "\x09"), "a       ij", 8},
        {"Ctrl+Left to the previous word", k("one two,three", ctrlLeft), "one two,three", 8},
        {"Ctrl+Left twice", k("one two,three", ctrlLeft, ctrlLeft), "one two,three", 4},
        {"Ctrl+Left from inside a word", k("one two", left, ctrlLeft), "one two", 4},
        {"Ctrl+B at the start", k("one", home, "\x02"), "one", 0},
        {"Ctrl+Right to the next word", k("one  two", home, ctrlRight), "one  two", 5},
        {"Ctrl+F past the last word", k("one two", home, "\x06\x06"), "one two", 7},
        {"Ctrl+End deletes to the end", k("abcdef", home, right, right, ctrlEnd), "ab", 2},
        {"Ctrl+E deletes to the end", k("abcdef", left, left, "\x05"), "abcd", 4},
        {"Escape erases", "abc\x1b", "", 0},
        {"Ctrl+U erases", "abc\x15" "d", "d", 1},
        {"control codes entered as characters", "\x01\x04\x0f\x10\x11\x13\x16\x1a", "\x01\x04\x0f\x10\x11\x13\x16\x1a", 8},
        {"high bytes are characters", "\xe9\xff", "\xe9\xff", 2},
        {"F1 and F12 ignored", k("a", ext(scan::f1), ext(scan::f12), "b"), "ab", 2},
        {"refused keys beep", k("a", ext(scan::up), ext(scan::down), ext(scan::pageUp), "\x07\x0c\x1e\x1f"), "a", 1, false, 7},
        {"keys without a use here beep", k("a", ext(scan::shiftTab), ext(scan::ctrlHome), ext(scan::unknown)), "a", 1, false, 3},
        {"refused keys keep insert mode", k("a", ins, ext(scan::up)), "a", 1, true, 1},
    };
    for (const Case& c : cases) expectApplied(c);
}

TEST(LineEditor, LineLimitRefusesGrowthWithABeep) {
    // The expected positions are written as 255, so changing the limit means changing these rows
    // too.
    const std::string full(LineEditor::lineLimit, 'x');
    // A refusal leaves text, position and mode as they were. A Tab is refused whole rather than
    // cut short: from 250 the next stop is 256, one past the limit, so not even five blanks are
    // entered. Overwriting at the start is allowed at full length because the line does not grow.
    const Case cases[] = {
        {"a character past the limit", k(full, "y"), full, 255, false, 1},
        {"right at the end at the limit", k(full, right), full, 255, false, 1},
        {"overwriting at the limit is fine", k(full, home, "y"), k("y", std::string(254, 'x')), 1},
        {"inserting at the limit", k(full, home, ins, "y"), full, 0, true, 1},
        {"a Tab that would pass the limit", k(std::string(250, 'x'), "\x09"), std::string(250, 'x'), 250, false, 1},
    };
    for (const Case& c : cases) expectApplied(c);
}

TEST(LineEditor, CtrlJIsIgnoredAndEndsInsertMode) {
    // Not expressible through keysFrom, where a line feed is Enter.
    Applied applied = applyAll(k("abc", home, ins));
    // The outcome is proceed, not beep, yet insert mode ends. That sets this key apart from the
    // refused ones, which beep and keep the mode.
    EXPECT_EQ(applied.editor.apply(Key::character(10)), LineEditor::Outcome::proceed);
    EXPECT_FALSE(applied.editor.insertMode());
    EXPECT_EQ(applied.editor.text(), "abc");
    // The position stays at 0, where Home put it, so the key does not act as a cursor movement.
    EXPECT_EQ(applied.editor.position(), 0u);
}

TEST(LineEditor, OutcomesOfTheEndingKeys) {
    // One editor takes all five keys in turn. It only reports enter or breakOff and stays usable,
    // as the 'a' accepted afterwards shows; ending the input is left to the caller.
    LineEditor editor;
    EXPECT_EQ(editor.apply(Key::character(13)), LineEditor::Outcome::enter);
    EXPECT_EQ(editor.apply(Key::character(3)), LineEditor::Outcome::breakOff);
    // Ctrl+Break arrives as a key of its own, different from character 3, and has to give the same
    // outcome.
    EXPECT_EQ(editor.apply(Key::ctrlBreak()), LineEditor::Outcome::breakOff);
    EXPECT_EQ(editor.apply(Key::character('a')), LineEditor::Outcome::proceed);
    EXPECT_EQ(editor.apply(Key::extended(scan::down)), LineEditor::Outcome::beep);
}

}  // namespace
