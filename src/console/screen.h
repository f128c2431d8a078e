// The 80x25 text screen as a model: cells, the cursor, its visibility and the scrolling window.
// Rows 1-25 and columns 1-80; a cursor column of 81 means column 80 has just been written and a
// line end is pending. A cell may be marked to show in reverse video until it is written again.
// Knows nothing of terminals: displays draw from it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

class Screen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    Screen();

    unsigned char cell(int row, int column) const;
    std::string rowText(int row) const;  // all 80 cells of the row
    // The row's cells in reverse video: bit k for column k + 1.
    std::bitset<columns> rowHighlights(int row) const;

    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    // While a reply is edited in insert mode the cursor covers the lower half of the cell.
    bool insertCursor() const { return insertCursor_; }
    int windowTop() const { return windowTop_; }
    int windowBottom() const { return windowBottom_; }

    // The character rule: a pending line end is done first, then the byte (32-255) is stored
    // at the cursor, which moves one column on (to 81 after column 80).
    void putChar(unsigned char c);
    // The line end: column 1, and the next row, or a scroll of the window on its bottom row.
    void lineEnd();
    // Rows top..bottom become the scrolling window; cursor to row top, column 1.
    void setWindow(int top, int bottom);
    // Blanks every row of the window; cursor to the window's top row, column 1.
    void clearWindow();
    // Replaces a whole row, outside any window rule: the text cut at column 80 and padded with
    // blanks, bytes below 32 shown as blanks. The cursor stays where it is.
    void setRowText(int row, std::string_view text);
    // Shows columns first..last of the row in reverse video. Writing a character into a cell,
    // blanking it or scrolling it out of the window ends its mark; scrolling moves marks along.
    void highlight(int row, int firstColumn, int lastColumn);
    // Moves the cursor; the row lies in the window or is row 25, the column is 1 to 81.
    void moveCursor(int row, int column);
    void setCursorVisible(bool visible);
    void setInsertCursor(bool insert);

    // Grows by one on every change, so a display can tell whether it must repaint.
    std::uint64_t version() const { return version_; }

private:
    void scrollWindow();

    std::array<std::array<unsigned char, columns>, rows> cells_;
    std::array<std::bitset<columns>, rows> highlights_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = false;
    bool insertCursor_ = false;
    int windowTop_ = 1;
    int windowBottom_ = 24;
    std::uint64_t version_ = 0;
};
