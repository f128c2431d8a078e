// The notices and messages of rows 24 and 25, written through the two-row prompt window.
#include "viewer/prompt_rows.h"

#include "console/console.h"
#include "console/screen.h"

void writeLastRow(Console& console, std::string_view text) {
    console.setScrollWindow(24, 24);
    console.setCursor(Screen::rows, 1, std::nullopt);
    console.writeLine(text);
}

void showNotice(Console& console, std::string_view row24, std::string_view row25) {
    console.setScrollWindow(24, 25);
    console.clearWindow();
    console.writeLine(row24);
    // With the window still at rows 24 to 25, this text's line end would scroll row 24 away. An
    // empty row25 leaves that row blank from the clear.
    if (!row25.empty()) writeLastRow(console, row25);
    // Needed on both paths: writeLastRow leaves the window at row 24 alone.
    console.setScrollWindow(2, 24);
}

void clearPromptRows(Console& console) {
    console.setScrollWindow(24, 25);
    console.clearWindow();
    console.setScrollWindow(2, 24);
}
