// The text the terminal display leaves in the shell at the end of the program.
#include "console/curses_display.h"

#include <gtest/gtest.h>

#include "console/screen.h"

namespace {

void put(Screen& screen, const std::string& text) {
    for (unsigned char c : text) screen.putChar(c);
}

TEST(LeftoverText, ABlankModelLeavesNothing) {
    Screen screen;
    EXPECT_EQ(leftoverText(screen, true), "");
    screen.moveCursor(20, 1);
    EXPECT_EQ(leftoverText(screen, true), "");
}

TEST(LeftoverText, RowsUpToTheCursorWithoutTrailingBlanksOrEmptyRows) {
    Screen screen;
    put(screen, "Trelvix 1.10   ");
    screen.lineEnd();
    screen.lineEnd();
    put(screen, "  Errors in Definition File X.DEF");
    screen.lineEnd();
    screen.lineEnd();  // empty rows between the text and the cursor are dropped
    screen.moveCursor(25, 1);
    put(screen, "below the window");
    screen.moveCursor(4, 1);
    EXPECT_EQ(leftoverText(screen, true), "Trelvix 1.10\n\n  Errors in Definition File X.DEF\n");
}

TEST(LeftoverText, HighBytesAsGlyphsOrDots) {
    Screen screen;
    put(screen, "caf\x82 \xdb\x7f");
    EXPECT_EQ(leftoverText(screen, true), "caf\xc3\xa9 \xe2\x96\x88\xe2\x8c\x82\n");
    EXPECT_EQ(leftoverText(screen, false), "caf. ..\n");
}

TEST(LeftoverText, AFullRowWithTheLineEndPending) {
    Screen screen;
    put(screen, std::string(80, 'x'));
    EXPECT_EQ(leftoverText(screen, true), std::string(80, 'x') + "\n");
}

}  // namespace
