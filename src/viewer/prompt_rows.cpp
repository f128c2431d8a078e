// The notices and messages of rows 24 and 25, written through the two-row prompt window.
#include "viewer/prompt_rows.h"

#include "console/console.h"
#include "console/screen.h"

// These functions all move the console's one scroll window, so their order matters: showNotice and
// clearPromptRows end on the page window, while openPromptRows and writeLastRow leave their own
// rows set.
void useWindow(Console& console, RowSpan rows) { console.setScrollWindow(rows.top, rows.bottom); }

void writeLastRow(Console& console, std::string_view text) {
    useWindow(console, {promptWindow.top, promptWindow.top});
    console.setCursor(Screen::rows, 1, std::nullopt);
    console.writeLine(text);
}

void showNotice(Console& console, std::string_view row24, std::string_view row25) {
    useWindow(console, promptWindow);
    console.clearWindow();
    console.writeLine(row24);
    if (!row25.empty()) writeLastRow(console, row25);
    // Needed on both paths: the window is still rows 24 to 25, or 24 to 24 after writeLastRow.
    useWindow(console, pageWindow);
}

void openPromptRows(Console& console) {
    useWindow(console, promptWindow);
    console.clearWindow();
}

void clearPromptRows(Console& console) {
    useWindow(console, promptWindow);
    console.clearWindow();
    useWindow(console, pageWindow);
}
