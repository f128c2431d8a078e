// The dump line: layout at the screen width and the printer widths, the display characters on
// screen and on paper, and buildLine's clamping to the last byte allowed.
#include "viewer/dump_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>


namespace {

// Checks the text of one dump line, hex pairs on the left and display characters on the right. The
// expected text is worked out here by expectedLine and shownOf from the bytes, the width and the
// medium, and compared with what formatDumpLine gives, in a string or written straight into a
// character buffer. Later tests go through buildLine, which takes position and settings from a
// RunState and bytes from a FileBytes, and leaves lineLast and lineText in the state.
std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string line(const std::vector<unsigned char>& bytes, int width, DumpMedium medium = DumpMedium::screen) {
    // The old text makes the comparison fail if formatDumpLine appends to the string instead of
    // replacing it.
    std::string text = "left over from before";
    formatDumpLine(bytes, width, medium, text);
    return text;
}

// The line as a reader would write it down, one slot at a time.
std::string expectedLine(const std::vector<unsigned char>& bytes, int width, const std::string& shown) {
    // A byte takes three hex columns and one character column, and the gap takes two: width 80
    // gives 19 bytes in 78 columns.
    const int perLine = width / 4 - 1;
    std::string hex;
    for (int slot = 0; slot < perLine; ++slot) {
        char pair[4] = "   ";
        if (slot < static_cast<int>(bytes.size())) std::snprintf(pair, sizeof pair, " %02X", bytes[slot]);
        hex += pair;
    }
    // shown must not be longer than perLine: the subtraction is unsigned and would wrap to a huge
    // count.
    return hex + "  " + shown + std::string(perLine - shown.size(), ' ');
}

// The character column as a reader would write it down.
std::string shownOf(const std::vector<unsigned char>& bytes, DumpMedium medium) {
    std::string shown;
    for (unsigned char b : bytes) {
        const bool blank = b < 32 || (medium == DumpMedium::paper && b >= 127 && b <= 159);
        shown += blank ? ' ' : static_cast<char>(b);
    }
    return shown;
}

TEST(DumpLine, WorkedExampleRows) {
    const auto row3 = bytesOf("Hello, world!\r\n0123");
    EXPECT_EQ(line(row3, 80), " 48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0D 0A 30 31 32 33  Hello, world!  0123");
    // Six bytes leave 13 of the 19 slots empty, three blanks each in the hex part and one each in
    // the character part.
    EXPECT_EQ(line(bytesOf("456789"), 80),
              " 34 35 36 37 38 39" + std::string(13 * 3, ' ') + "  456789" + std::string(13, ' '));
}

TEST(DumpLine, LengthAndBytesFollowTheWidth) {
    struct Case {
        int width;
        int perLine;
    } cases[] = {{40, 9}, {43, 9}, {44, 10}, {80, 19}, {132, 32}, {255, 62}};
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        EXPECT_EQ(bytesPerLine(c.width), c.perLine);
        std::vector<unsigned char> full(c.perLine, 'A');
        EXPECT_EQ(line(full, c.width), expectedLine(full, c.width, std::string(c.perLine, 'A')));
        EXPECT_EQ(line(full, c.width).size(), 4u * c.perLine + 2);
        EXPECT_EQ(line({0xFF}, c.width), expectedLine({0xFF}, c.width, "\xFF"));
    }
    EXPECT_EQ(line(std::vector<unsigned char>(9, 'x'), 40).size(), 38u);
    EXPECT_EQ(line(std::vector<unsigned char>(62, 'x'), 255).size(), 250u);
}

// Written into a buffer that holds old bytes, the line is every byte of the text line and
// nothing beyond it, at every width and for full, partial and empty lines.
TEST(DumpLine, LineWrittenInPlaceIsTheTextLineAndNothingMore) {
    for (int width = 8; width <= 255; ++width) {
        const int perLine = bytesPerLine(width);
        for (int count : {0, 1, perLine / 2, perLine - 1, perLine}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(count) + " bytes");
            std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
            // 53 is odd, so the values within a line are all different, and a swapped or repeated
            // slot shows up.
            for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 53 + width);
            for (DumpMedium medium : {DumpMedium::screen, DumpMedium::paper}) {
                const std::size_t length = dumpLineLength(width);
                // Eight guard bytes follow the line. The value 1 cannot be part of a correct line,
                // where bytes below 32 show as blanks, so an unwritten column is noticed too.
                std::string buffer(length + 8, '\x01');
                formatDumpLine(bytes, width, medium, buffer.data());
                EXPECT_EQ(buffer.substr(0, length), expectedLine(bytes, width, shownOf(bytes, medium)));
                EXPECT_EQ(buffer.substr(length), std::string(8, '\x01'));
            }
        }
    }
}

// Every byte value in every slot of a full line, at the screen's width and the widest, on
// screen and on paper: lines of 16 bytes or more are formatted 16 bytes at a time where the
// processor can, the rest one byte at a time, and both must give the reader's line.
TEST(DumpLine, EveryByteValueInEverySlot) {
    for (int width : {68, 80, 255}) {
        const int perLine = bytesPerLine(width);
        for (int start = 0; start < 256; ++start) {
            std::vector<unsigned char> bytes(static_cast<std::size_t>(perLine));
            for (int i = 0; i < perLine; ++i) bytes[i] = static_cast<unsigned char>(start + i);
            for (DumpMedium medium : {DumpMedium::screen, DumpMedium::paper}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", from byte " + std::to_string(start));
                EXPECT_EQ(line(bytes, width, medium), expectedLine(bytes, width, shownOf(bytes, medium)));
            }
        }
    }
}

TEST(DumpLine, DisplayCharactersOnScreenAndPaper) {
    struct Case {
        unsigned char byte;
        char screen;
        char paper;
    } cases[] = {
        {0, ' ', ' '},       {9, ' ', ' '},       {13, ' ', ' '},       {31, ' ', ' '},
        {32, ' ', ' '},      {'A', 'A', 'A'},     {126, '~', '~'},      {127, '\x7F', ' '},
        {128, '\x80', ' '},  {159, '\x9F', ' '},  {160, '\xA0', '\xA0'}, {255, '\xFF', '\xFF'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte));
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", c.byte);
        const std::string screen = line({c.byte}, 80);
        const std::string paper = line({c.byte}, 80, DumpMedium::paper);
        EXPECT_EQ(screen.substr(1, 2), hex);
        EXPECT_EQ(paper.substr(1, 2), hex);
        // Index 59 is the first display character: 19 slots of three columns fill 0 to 56, and the
        // gap is 57 and 58.
        EXPECT_EQ(screen[59], c.screen);
        EXPECT_EQ(paper[59], c.paper);
    }
}

TEST(DumpLine, ShowCharsOfEveryByteAtEveryLengthAsShownChar) {
    // Every byte value at every place of runs from 0 to 40 bytes (the wide ones go sixteen at a
    // time, the last piece overlapping), into another buffer and in place.
    for (const DumpMedium medium : {DumpMedium::screen, DumpMedium::paper}) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (int first = 0; first < 256; first += 7) {
                std::vector<unsigned char> bytes(length);
                for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(first + 37 * i);
                std::string expected;
                for (unsigned char b : bytes) expected.push_back(shownChar(b, medium));
                std::string out(length, '?');
                showChars(bytes, medium, out.data());
                ASSERT_EQ(out, expected) << length << " bytes from " << first;
                showChars(bytes, medium, reinterpret_cast<char*>(bytes.data()));
                ASSERT_EQ(std::string(bytes.begin(), bytes.end()), expected) << "in place";
            }
        }
    }
}

TEST(DumpLine, ALineEndsAtTheLastByteAllowed) {
    std::vector<unsigned char> file(100);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<unsigned char>(i + 1);
    const FileBytes bytes{1, file};

    EXPECT_EQ(lineLastFrom(1, bytesPerLine(80), 100), 19);
    EXPECT_EQ(lineLastFrom(96, bytesPerLine(80), 100), 100);
    std::string text;
    formatDumpLine(bytes.between(96, 100), 80, DumpMedium::screen, text);
    EXPECT_EQ(text, expectedLine({96, 97, 98, 99, 100}, 80, "\x60\x61\x62\x63\x64"));

    // The bytes may start anywhere before the line's first; paper hides 127-159.
    std::vector<unsigned char> high = {200, 140, 'a'};
    const std::vector<unsigned char> farBytes{0, 200, 140, 'a'};
    const FileBytes far{1'000'000'000'000, farBytes};
    const std::int64_t last = lineLastFrom(1'000'000'000'001, bytesPerLine(80), 1'000'000'000'003);
    EXPECT_EQ(last, 1'000'000'000'003);
    formatDumpLine(far.between(1'000'000'000'001, last), 80, DumpMedium::paper, text);
    EXPECT_EQ(text, expectedLine(high, 80, "\xC8 a"));
}

TEST(DumpLine, LastByteNearTheLargestPositionDoesNotOverflow) {
    constexpr std::int64_t top = INT64_MAX;
    // Adding 18 to the position before comparing would overflow here. The next two calls sit on
    // the boundary: top - 18 just reaches top, and top - 19 stops one short.
    EXPECT_EQ(lineLastFrom(top, 19, top), top);
    EXPECT_EQ(lineLastFrom(top - 18, 19, top), top);
    EXPECT_EQ(lineLastFrom(top - 19, 19, top), top - 1);
}

}  // namespace
