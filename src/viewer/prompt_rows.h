// The viewer's two windows (the page on rows 2 to 24, the prompts on rows 24 and 25), and rows 24
// and 25 outside a prompt: a notice that stays until the next key, and a row written on row 25
// without scrolling the row above it.
#pragma once

#include <string_view>

#include "viewer/step_runner.h"

class Console;

struct RowSpan {
    int top;
    int bottom;
};
// Row 1 holds the input file's name and the page header sits on row 2 above the dump rows;
// row 24 is shared: the page's last row, and the prompts' first.
inline constexpr RowSpan pageWindow{2, 24};
inline constexpr RowSpan promptWindow{24, 25};

// Makes the rows the console's scrolling window.
void useWindow(Console& console, RowSpan rows);

// Writes the text and a line end on row 25 below a window of row 24 alone, so the line end
// neither scrolls nor leaves the row (the transcript still gets the line). The window is then
// rows 24 to 24: the caller sets the one it needs.
void writeLastRow(Console& console, std::string_view text);

// Shows one or two rows of a notice on rows 24 and 25 and gives the page window back.
void showNotice(Console& console, std::string_view row24, std::string_view row25 = {});

// Blanks rows 24 and 25 and gives the page window of rows 2 to 24 back.
void clearPromptRows(Console& console);

// Makes rows 24 and 25 the window, blank, for a prompt: a note that stands on row 24 goes (the
// record view shows it again once the prompt is over).
void openPromptRows(Console& console);

// Runs the questions of `ask` in the prompt window; the prompt rows are cleared and the page
// window given back when they are over, answered or given up.
template <typename Ask>
void inPromptWindow(Console& console, Ask&& ask) {
    openPromptRows(console);
    try {
        ask();
    } catch (const StepAbandoned&) {
        clearPromptRows(console);
        throw;
    }
    clearPromptRows(console);
}

// Asks for what a search looks for in the prompt window: `ask` returns it, or nothing for an
// empty reply. The prompt rows are cleared when the questions are given up or come to nothing,
// and are left to the search (its progress and its end) otherwise.
template <typename Ask>
auto askForSearch(Console& console, Ask&& ask) -> decltype(ask()) {
    openPromptRows(console);
    try {
        auto wanted = ask();
        if (!wanted) clearPromptRows(console);
        return wanted;
    } catch (const StepAbandoned&) {
        clearPromptRows(console);
        throw;
    }
}
