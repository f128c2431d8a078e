// Rows 24 and 25 outside a prompt: a notice that stays until the next key, and a row written on
// row 25 without scrolling the row above it.
#pragma once

#include <string_view>

class Console;

// Writes the text and a line end on row 25 below a window of row 24 alone, so the line end
// neither scrolls nor leaves the row (the transcript still gets the line). The window is then
// rows 24 to 24: the caller sets the one it needs.
void writeLastRow(Console& console, std::string_view text);

// Shows one or two rows of a notice on rows 24 and 25 and gives the page window back.
void showNotice(Console& console, std::string_view row24, std::string_view row25 = {});

// Blanks rows 24 and 25 and gives the page window of rows 2 to 24 back.
void clearPromptRows(Console& console);
