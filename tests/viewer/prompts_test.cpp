// The viewer's questions in rows 24 and 25: G with its clamps, the three settings with their
// ranges, and R's two steps; each leaves the page as it was and gives the page window back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/find_reply_reader.h"
#include "viewer/viewer.h"
#include "viewer_fixture.h"

namespace {

// Drives the viewer with scripted keystrokes and checks what it leaves in the display transcript,
// the screen rows, the settings and the printer's bytes. A rig queues its keys before the viewer
// starts, ending with Q, which makes the viewer throw ProgramEnd; the expectations then read the
// rig's state. Questions are counted in the transcript to show how often a refused reply was asked
// again, and the list of drawn pages shows whether a prompt caused a redraw.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the viewer on a 1000-byte file with the keys, then Q.
struct PromptRig : ViewerRig {
    // The whole script is queued here, so a case must supply every reply its prompts need;
    // otherwise the closing Q would be taken as part of a reply.
    explicit PromptRig(const std::string& keys, std::size_t size = 1000) : ViewerRig(countingBytes(size)) {
        display.type({});
        display.typeEach(keys);
        display.type({ch('Q')});
    }
    // Leaving the viewer arrives as a ProgramEnd exception, and its status becomes the result.
    int run() {
        try {
            startViewer(state, console, readFindReply, view);
        } catch (const ProgramEnd& end) {
            return end.status;
        }
    }
};

TEST(Prompts, JumpClampsAndAlwaysRedraws) {
    struct Case {
        const char* keys;
        std::size_t size;
        // Start bytes of the pages drawn, in order; the leading 1 is the page shown at the start.
        std::vector<long long> pages;
    } cases[] = {
        {"G602\r", 1000, {1, 602}},
        {"g1000\r", 1000, {1, 1000}},
        {"G0\r", 1000, {1, 1}},
        {"G-5\r", 1000, {1, 1}},
        {"G5000\r", 1000, {1, 602}},
        {"G99999999999999999\r", 1000, {1, 602}},
        {"G&H100\r", 1000, {1, 256}},
        {"G101\r", 100, {1, 1}},
        {"G500\rG500\r", 1000, {1, 500, 500}},
        {"Gx\r10\r", 1000, {1, 10}},  // refused replies are asked again inside the prompt
    };
    // A start inside the file is kept, even 1000, the last byte. One past the end falls back to
    // 602, which leaves the final 399 bytes (602 to 1000) on the page; a 100-byte file falls back
    // to 1. &H100 is read as hex, 256.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PromptRig rig(c.keys, c.size);
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(drawnPages(rig.display.transcript), c.pages);
        EXPECT_NE(rig.display.transcript.find("Enter Record Start Byte >"), std::string::npos);
    }
}

TEST(Prompts, PromptWindowIsClearedAndThePageStays) {
    PromptRig rig("L19\r30\r");
    std::vector<std::string> page;
    int waits = 0;
    // Runs before each wait for a key, so the count tells which keys have been consumed: at wait 1
    // none, at wait 4 L, 1 and 9 with Enter still to come, at wait 8 all but Q.
    rig.display.beforeWait = [&] {
        ++waits;
        if (waits == 1) {
            for (int r = 1; r <= 23; ++r) page.push_back(rig.row(r));
        }
        // Inside the prompt: the question sits in rows 24 and 25.
        if (waits == 4) {
            EXPECT_EQ(rig.console.screen().windowTop(), 24);
            EXPECT_EQ(rig.row(24).substr(0, 33), "Enter Printer Length (20-255) >19");
        }
        // The refused 19 and the accepted 30 are both finished here, so nothing of either question
        // may remain.
        if (waits == 8) {
            for (int r = 1; r <= 23; ++r) EXPECT_EQ(rig.row(r), page[r - 1]) << "row " << r;
            EXPECT_EQ(rig.row(24), blanks(80));
            EXPECT_EQ(rig.row(25), blanks(80));
            EXPECT_EQ(rig.console.screen().windowTop(), 2);
            EXPECT_EQ(rig.console.screen().windowBottom(), 24);
            EXPECT_EQ(rig.console.screen().cursorRow(), 2);
        }
    };
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(waits, 8);
    EXPECT_EQ(rig.view.printerLength, 30);
    EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
}

TEST(Prompts, SettingsAreAskedUntilInRange) {
    struct Case {
        const char* keys;
        const char* prompt;
        // Times the question appears: one for each refused reply plus one for the accepted reply.
        int asked;
        int length, pageSize, width;
    } cases[] = {
        {"L19\r256\r20\r", "Enter Printer Length (20-255) >", 3, 20, 21, 80},
        {"l255\r", "Enter Printer Length (20-255) >", 1, 255, 21, 80},
        {"P9\r256\r10\r", "Enter Page Size (10-255) >", 3, 66, 10, 80},
        {"p255\r", "Enter Page Size (10-255) >", 1, 66, 255, 80},
        {"W39\r256\r40\r", "Enter Printer Width (40-255) >", 3, 66, 21, 40},
        {"w255\r", "Enter Printer Width (40-255) >", 1, 66, 21, 255},
        {"W40000\r132\r", "Enter Printer Width (40-255) >", 2, 66, 21, 132},
    };
    // The settings a case leaves alone must keep their starting values: length 66, page size 21,
    // width 80. The limits themselves are accepted, while one below or one above is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PromptRig rig(c.keys);
        EXPECT_EQ(rig.run(), 0);
        EXPECT_EQ(countOf(rig.display.transcript, c.prompt), static_cast<std::size_t>(c.asked));
        EXPECT_EQ(rig.view.printerLength, c.length);
        EXPECT_EQ(rig.view.pageSize, c.pageSize);
        EXPECT_EQ(rig.console.printerWidth(), c.width);
        EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
    }
}

TEST(Prompts, RangeAsksAgainAndPrints) {
    // Start replies 0 and 1001 fall outside the 1000 bytes. End reply 50 lies before the start and
    // 1001 past the end, while 100, equal to the start, gives a one-byte range.
    PromptRig rig("R0\r1001\r100\r50\r1001\r100\r");
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(countOf(rig.display.transcript, "Enter Start Byte >"), 3u);
    EXPECT_EQ(countOf(rig.display.transcript, "Start Byte =  100 Last Byte =  1000 \nEnter End Byte >"), 3u);
    // Byte 100 holds hex 63, the letter c. The 54 blanks fill the 18 unused three-column hex
    // cells, keeping the character column in place.
    EXPECT_NE(rig.printer.bytes.find("\r\nStarting Byte =  100 Ending Byte =  100 \r\n 63" + blanks(54) + "  c"),
              std::string::npos);
    EXPECT_EQ(rig.printer.bytes.back(), '\f');
    EXPECT_EQ(drawnPages(rig.display.transcript), std::vector<long long>{1});
    EXPECT_EQ(rig.row(24), blanks(80));
    EXPECT_EQ(rig.row(25), blanks(80));
}

TEST(Prompts, NarrowWidthSettingsShapeTheListing) {
    // W and L and P from the keyboard, then a range whose header no longer fits 40 columns.
    ViewerRig rig("");
    // Extending the file fills it with zero bytes and gives ten-digit positions without writing
    // the data.
    ASSERT_EQ(::truncate(rig.path.c_str(), 1'000'000'100), 0);
    rig.state.files.input = InputFile::open(rig.path);
    rig.display.type({});
    rig.display.typeEach("W40\rP10\rR1000000000\r1000000009\r");
    rig.display.type({ch('Q')});
    try {
        startViewer(rig.state, rig.console, readFindReply, rig.view);
    } catch (const ProgramEnd&) {
    }
    // Zero bytes: their character column is blank.
    const std::string zeros = " 00 00 00 00 00 00 00 00 00" + blanks(2) + blanks(9) + "\r\n";
    // On one line the two header parts would take 28 and 26 columns, 54 in all, so the ending byte
    // moves to its own line.
    EXPECT_EQ(rig.printer.bytes, "\r\nInput File = DATA.BIN\r\n\r\nStarting Byte =  1000000000 \r\n"
                                 "Ending Byte =  1000000009 \r\n" + zeros +
                                 " 00" + blanks(24) + "  " + blanks(9) + "\r\n\f");
}

}  // namespace
