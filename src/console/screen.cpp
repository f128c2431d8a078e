// The screen model's rules: the character rule with its deferred line end, the line end that
// scrolls only the window, clearing of the window's rows, and the marks of reverse video.
#include "console/screen.h"

#include <algorithm>
#include <cassert>

Screen::Screen() {
    for (auto& row : cells_) row.fill(' ');
}

unsigned char Screen::cell(int row, int column) const {
    assert(row >= 1 && row <= rows && column >= 1 && column <= columns);
    return cells_[row - 1][column - 1];
}

std::string Screen::rowText(int row) const {
    assert(row >= 1 && row <= rows);
    const auto& r = cells_[row - 1];
    return std::string(r.begin(), r.end());
}

std::bitset<Screen::columns> Screen::rowHighlights(int row) const {
    assert(row >= 1 && row <= rows);
    return highlights_[row - 1];
}

// Any code may be stored: a reply may hold the control codes that the line editor enters as
// characters, and the display draws a glyph for every code.
void Screen::setRowText(int row, std::string_view text) {
    assert(row >= 1 && row <= rows);
    auto& cells = cells_[row - 1];
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        cells[i] = c < 32 ? ' ' : c;
    }
    ++version_;
}

void Screen::putChar(unsigned char c) {
    if (cursorColumn_ > columns) lineEnd();
    cells_[cursorRow_ - 1][cursorColumn_ - 1] = c;
    highlights_[cursorRow_ - 1].reset(cursorColumn_ - 1);
    ++cursorColumn_;
    ++version_;
}

void Screen::lineEnd() {
    cursorColumn_ = 1;
    if (cursorRow_ == windowBottom_) {
        scrollWindow();
    } else if (cursorRow_ < rows) {
        ++cursorRow_;
    }
    ++version_;
}

void Screen::scrollWindow() {
    for (int row = windowTop_; row < windowBottom_; ++row) {
        cells_[row - 1] = cells_[row];
        highlights_[row - 1] = highlights_[row];
    }
    cells_[windowBottom_ - 1].fill(' ');
    highlights_[windowBottom_ - 1].reset();
}

void Screen::setWindow(int top, int bottom) {
    assert(1 <= top && top <= bottom && bottom <= rows);
    windowTop_ = top;
    windowBottom_ = bottom;
    cursorRow_ = top;
    cursorColumn_ = 1;
    ++version_;
}

void Screen::clearWindow() {
    for (int row = windowTop_; row <= windowBottom_; ++row) {
        cells_[row - 1].fill(' ');
        highlights_[row - 1].reset();
    }
    cursorRow_ = windowTop_;
    cursorColumn_ = 1;
    ++version_;
}

void Screen::highlight(int row, int firstColumn, int lastColumn) {
    assert(row >= 1 && row <= rows && 1 <= firstColumn && firstColumn <= lastColumn && lastColumn <= columns);
    for (int column = firstColumn; column <= lastColumn; ++column) highlights_[row - 1].set(column - 1);
    ++version_;
}

void Screen::moveCursor(int row, int column) {
    assert(((row >= windowTop_ && row <= windowBottom_) || row == rows) && column >= 1 &&
           column <= columns + 1);
    cursorRow_ = row;
    cursorColumn_ = column;
    ++version_;
}

void Screen::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ++version_;
}

void Screen::setInsertCursor(bool insert) {
    if (insert == insertCursor_) return;
    insertCursor_ = insert;
    ++version_;
}
