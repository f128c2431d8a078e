// The printer: the line layout at several widths, the console's column kept through a failed
// send, and the file and command channels with their failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/printer_channel.h"
#include "console/printer_layout.h"
#include "support/scripted_display.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(PrinterLayout, Table) {
    const std::string eighty(80, 'a');
    const struct {
        const char* what;
        int width;
        int column;
        std::string text;
        bool line;  // printerWriteLine rather than printerWriteText
        std::string bytes;
        int newColumn;
    } cases[] = {
        {"a short text", 80, 0, "abc", false, "abc", 3},
        {"a line", 80, 0, "abc", true, "abc\r\n", 0},
        {"the empty line", 80, 5, "", true, "\r\n", 0},
        {"80 letters at width 80 give an empty line after", 80, 0, eighty, true, eighty + "\r\n\r\n", 0},
        {"reaching the width ends the line at once", 80, 0, eighty, false, eighty + "\r\n", 0},
        {"30 at column 20 of width 40 start a new line", 40, 20, std::string(30, 'x'), false,
         "\r\n" + std::string(30, 'x'), 30},
        {"20 at column 20 of width 40 fit", 40, 20, std::string(20, 'x'), false, std::string(20, 'x') + "\r\n", 0},
        {"a long text at column 0 is broken at the width", 10, 0, std::string(25, 'y'), false,
         std::string(10, 'y') + "\r\n" + std::string(10, 'y') + "\r\n" + std::string(5, 'y'), 5},
        {"width 255 never inserts a line end", 255, 250, std::string(300, 'z'), false, std::string(300, 'z'), 550},
        {"width 255 line", 255, 0, std::string(255, 'z'), true, std::string(255, 'z') + "\r\n", 0},
        {"form feed keeps the column", 80, 10, "\x0c", false, "\x0c", 10},
        {"control bytes do not count", 5, 0, "ab\x0c" "cde", false, "ab\x0c" "cde\r\n", 0},
        {"high bytes count", 3, 0, "\xe9\xff\x80", false, "\xe9\xff\x80\r\n", 0},
        {"a control byte after the width follows the line end", 3, 0, "abc\x0c" "de", false, "abc\r\n\x0c" "de", 2},
        {"a long text starts a new line and is broken at every width", 4, 1, "abcdefgh\x0c" "ij", false,
         "\r\nabcd\r\nefgh\r\n\x0c" "ij", 2},
        {"width 255 counts printable bytes only", 255, 10, "a\x0c\x01" "b", false, "a\x0c\x01" "b", 12},
    };
    for (const auto& c : cases) {
        const PrinterLayout out = c.line ? layoutPrinterLine(c.width, c.column, c.text)
                                         : layoutPrinterText(c.width, c.column, c.text);
        EXPECT_EQ(out.bytes, c.bytes) << c.what;
        EXPECT_EQ(out.column, c.newColumn) << c.what;
    }
}

// The printer rules as they read, one byte at a time.
PrinterLayout referenceLayout(int width, int column, const std::string& text) {
    const bool limited = width != unlimitedPrinterWidth;
    PrinterLayout out{"", column};
    if (limited && column != 0 && static_cast<long long>(text.size()) > width - column) {
        out.bytes += "\r\n";
        out.column = 0;
    }
    for (unsigned char c : text) {
        out.bytes += static_cast<char>(c);
        if (c < 32) continue;
        ++out.column;
        if (limited && out.column == width) {
            out.bytes += "\r\n";
            out.column = 0;
        }
    }
    return out;
}

TEST(PrinterLayout, TextsWithControlBytesFollowTheRulesByteForByte) {
    for (int width : {1, 2, 3, 5, 8, 40, 80, 254, 255}) {
        for (int column : {0, 1, width - 1, width, width + 3}) {
            for (std::size_t length : {0, 1, 2, 7, 40, 81, 300}) {
                for (int every : {2, 3, 7}) {  // a control byte at every n-th place
                    std::string text(length, 'a');
                    for (std::size_t i = 0; i < length; ++i) {
                        text[i] = i % every == 0 ? static_cast<char>(i % 32) : static_cast<char>(33 + i % 200);
                    }
                    SCOPED_TRACE("width " + std::to_string(width) + ", column " + std::to_string(column) +
                                 ", length " + std::to_string(length) + ", control every " + std::to_string(every));
                    const PrinterLayout out = layoutPrinterText(width, column, text);
                    const PrinterLayout reference = referenceLayout(width, column, text);
                    EXPECT_EQ(out.bytes, reference.bytes);
                    EXPECT_EQ(out.column, reference.column);
                }
            }
        }
    }
}

// Printable bytes, high ones among them, none the same as its neighbour.
std::string printableText(std::size_t length) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(32 + (i * 37) % 224);
    return text;
}

// Widths from the narrowest on, columns and lengths around the point where a line stops fitting
// (columns past the width come from a wider setting before), so that the rule that lets a line
// be written in place is shown to be exact: a fitting line is its text and one line end, and
// a line that does not fit gets a line end more. The one exception goes the general way
// without needing to: an empty line at a column equal to the width, which only a wider
// setting before can leave.
struct PrinterLineCase {
    int width;
    int column;
    std::size_t length;
};

std::vector<PrinterLineCase> printerLineCases() {
    std::vector<PrinterLineCase> cases;
    for (int width : {1, 2, 3, 7, 8, 39, 40, 41, 43, 44, 79, 80, 81, 131, 132, 254, 255}) {
        for (int column : {0, 1, width / 2, width - 3, width - 2, width - 1, width, width + 4, 300}) {
            if (column < 0) continue;
            for (int length : {0, 1, width - column - 2, width - column - 1, width - column, width - column + 1,
                               width - 2, width - 1, width, width + 1, 78, 250, 300}) {
                if (length >= 0) cases.push_back({width, column, static_cast<std::size_t>(length)});
            }
        }
    }
    return cases;
}

TEST(PrinterLayout, LineFitsExactlyWhenItsOwnLineEndIsTheOnlyOne) {
    for (const auto& c : printerLineCases()) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", column " + std::to_string(c.column) + ", length " +
                     std::to_string(c.length));
        const std::string text = printableText(c.length);
        const PrinterLayout out = layoutPrinterLine(c.width, c.column, text);
        EXPECT_EQ(out.column, 0);
        const bool plain = out.bytes == text + "\r\n";
        if (printerLineFits(c.width, c.column, c.length)) {
            EXPECT_TRUE(plain);
        } else {
            EXPECT_EQ(plain, c.length == 0 && c.column == c.width);
        }
    }
}

// A console whose printer column is the given one at the given width.
void placeColumn(Console& console, int width, int column) {
    console.setPrinterWidth(unlimitedPrinterWidth);
    console.printerWriteText(std::string(static_cast<std::size_t>(column), '-'));
    console.setPrinterWidth(width);
}

TEST(ConsolePrinter, FilledLineSendsWhatPrinterWriteLineSends) {
    for (const auto& c : printerLineCases()) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", column " + std::to_string(c.column) + ", length " +
                     std::to_string(c.length));
        const std::string text = printableText(c.length);
        ScriptedConsole general, filled;
        placeColumn(general.console, c.width, c.column);
        placeColumn(filled.console, c.width, c.column);
        general.console.printerWriteLine(text);
        filled.console.printerWriteFilledLine(c.length, [&](char* out) { text.copy(out, c.length); });
        EXPECT_EQ(filled.printer.bytes(), general.printer.bytes());
        EXPECT_EQ(filled.console.printerColumn(), general.console.printerColumn());
        // Only a line that fits is written in place.
        EXPECT_EQ(filled.printer.commits(), printerLineFits(c.width, c.column, c.length) ? 1 : 0);
    }
}

TEST(ConsolePrinter, FilledLineRefusedByThePrinterIsSentAgainWhole) {
    ScriptedConsole s;
    s.console.printerWriteText("ab");
    s.printer.failNext(1);
    const auto fill = [](char* out) { std::string("line").copy(out, 4); };
    EXPECT_THROW(s.console.printerWriteFilledLine(4, fill), PrinterError);
    EXPECT_EQ(s.console.printerColumn(), 2);
    s.console.printerWriteFilledLine(4, fill);
    EXPECT_EQ(s.printer.bytes(), "abline\r\n");
    EXPECT_EQ(s.console.printerColumn(), 0);
}

TEST(ConsolePrinter, WidthAndColumnAcrossOperations) {
    ScriptedConsole s;
    s.console.setPrinterWidth(40);
    s.console.printerWriteText(std::string(20, 'a'));
    s.console.printerWriteText(std::string(30, 'b'));
    s.console.printerWriteLine();
    EXPECT_EQ(s.printer.bytes(), std::string(20, 'a') + "\r\n" + std::string(30, 'b') + "\r\n");
    EXPECT_EQ(s.console.printerColumn(), 0);
    EXPECT_TRUE(s.display.transcript.empty());
}

TEST(ConsolePrinter, RepeatAfterAFailureSendsTheSameBytes) {
    ScriptedConsole s;
    s.console.printerWriteText(std::string(70, 'a'));
    s.printer.failNext(1);
    EXPECT_THROW(s.console.printerWriteText(std::string(20, 'b')), PrinterError);
    EXPECT_EQ(s.console.printerColumn(), 70);
    s.console.printerWriteText(std::string(20, 'b'));
    EXPECT_EQ(s.printer.bytes(), std::string(70, 'a') + "\r\n" + std::string(20, 'b'));
}

// The message of the PrinterError that a flush throws; empty when the flush succeeds.
std::string flushError(PrinterChannel& channel) {
    try {
        channel.flush();
    } catch (const PrinterError& error) {
        return error.what();
    }
    return "";
}

class PrinterDir : public ::testing::Test {
protected:
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    TempDir temp_{"trelvix-printer"};
    const fs::path dir_ = temp_.path();
};

using FileChannel = PrinterDir;

TEST_F(FileChannel, CreatesAMissingFileOnTheFirstDeliveredByte) {
    const fs::path path = dir_ / "out.prn";
    auto channel = makePrinterChannel(path.c_str());
    channel->send("abc");
    EXPECT_FALSE(fs::exists(path));  // still buffered
    channel->flush();
    EXPECT_EQ(contents(path), "abc");
    channel->send("def");
    channel.reset();  // the rest is delivered at the end
    EXPECT_EQ(contents(path), "abcdef");
}

TEST_F(FileChannel, AppendsToAnExistingFile) {
    const fs::path path = dir_ / "out.prn";
    std::ofstream(path) << "old\n";
    auto channel = makePrinterChannel(path.c_str());
    channel->send("new");
    channel->flush();
    EXPECT_EQ(contents(path), "old\nnew");
}

TEST_F(FileChannel, DefaultIsLpt1InTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    {
        auto channel = makePrinterChannel(nullptr);
        channel->send("x\r\n");
    }
    fs::current_path(before);
    EXPECT_EQ(contents(dir_ / "LPT1.PRN"), "x\r\n");
}

// A path under a regular file cannot be opened, whoever runs the test; replacing the file by a
// directory mends it.
TEST_F(FileChannel, FailureNamesTheFileAndKeepsTheBytesForARetry) {
    const fs::path blocker = dir_ / "spool";
    std::ofstream(blocker) << "";
    const std::string name = (blocker / "out.prn").string();
    auto channel = makePrinterChannel(name.c_str());
    channel->send("first ");
    ASSERT_EQ(flushError(*channel), name + ": Not a directory");
    fs::remove(blocker);
    fs::create_directory(blocker);
    channel->send("second");
    channel->flush();
    EXPECT_EQ(contents(name), "first second");
}

TEST_F(FileChannel, FullBufferIsDeliveredBeforeTheBytesAreTaken) {
    const fs::path blocker = dir_ / "spool";
    std::ofstream(blocker) << "";
    const std::string name = (blocker / "out.prn").string();
    auto channel = makePrinterChannel(name.c_str());
    const std::string first(40 * 1024, 'a');
    const std::string second(40 * 1024, 'b');
    channel->send(first);
    // The second block would overflow the buffer: the first is delivered, which fails, and the
    // second is not taken, so sending it again after the failure doubles nothing.
    EXPECT_THROW(channel->send(second), PrinterError);
    fs::remove(blocker);
    fs::create_directory(blocker);
    channel->send(second);
    channel->flush();
    EXPECT_EQ(contents(name), first + second);
}

// Room is written in place and taken only as far as it is committed, in order with sends; the
// channel gives no room that would need a delivery first.
TEST_F(FileChannel, RoomIsTakenWhenCommittedInOrderWithSends) {
    const fs::path path = dir_ / "out.prn";
    auto channel = makePrinterChannel(path.c_str());
    channel->send("a");
    char* room = channel->reserve(3);
    ASSERT_NE(room, nullptr);
    std::string("xyz").copy(room, 3);
    channel->commit(2);
    room = channel->reserve(5);
    ASSERT_NE(room, nullptr);
    std::string("given up").copy(room, 5);  // never committed
    channel->send("b");
    EXPECT_EQ(channel->reserve(1024 * 1024), nullptr);
    channel->send(std::string(40 * 1024, 'c'));
    EXPECT_EQ(channel->reserve(40 * 1024), nullptr);
    EXPECT_FALSE(fs::exists(path));  // a reserve never delivers
    channel->flush();
    room = channel->reserve(40 * 1024);
    ASSERT_NE(room, nullptr);
    std::string(40 * 1024, 'd').copy(room, 40 * 1024);
    channel->commit(40 * 1024);
    channel.reset();
    EXPECT_EQ(contents(path), "axyb" + std::string(40 * 1024, 'c') + std::string(40 * 1024, 'd'));
}

// A named pipe that nobody reads is a printer that is not ready: the delivery fails at once
// instead of waiting for a reader that may never come.
TEST_F(FileChannel, PipeWithoutAReaderFailsAndWorksOnceOneIsThere) {
    const fs::path path = dir_ / "printer.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto channel = makePrinterChannel(path.c_str());
    channel->send("page");
    ASSERT_EQ(flushError(*channel), path.string() + ": No such device or address");
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    channel->flush();
    char bytes[8] = {};
    EXPECT_EQ(::read(reader, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, 4), "page");
    channel.reset();
    ::close(reader);
}

TEST_F(FileChannel, FullDiskGivesTheSystemsReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto channel = makePrinterChannel("/dev/full");
    channel->send("x");
    EXPECT_EQ(flushError(*channel), "/dev/full: No space left on device");
}

using CommandChannel = PrinterDir;

TEST_F(CommandChannel, CommandReceivesTheBytesOnItsInput) {
    const fs::path path = dir_ / "printed";
    const std::string setting = "|cat > '" + path.string() + "'";
    {
        auto channel = makePrinterChannel(setting.c_str());
        channel->send("line\r\n");
        channel->send("\x0c");
    }  // the command is waited for at the end
    EXPECT_EQ(contents(path), "line\r\n\x0c");
}

TEST_F(CommandChannel, CommandThatExitsGivesPrinterErrorAndRestartsOnARepeat) {
    const fs::path marker = dir_ / "runs";
    const std::string setting = "|echo run >> '" + marker.string() + "'";
    auto channel = makePrinterChannel(setting.c_str());
    // The first writes may reach the pipe before the command has gone, so send until one fails;
    // the command ends at once, so that comes soon.
    const std::string block(4096, 'x');
    bool failed = false;
    for (int i = 0; i < 1000000 && !failed; ++i) {
        try {
            channel->send(block);
            channel->flush();
        } catch (const PrinterError& error) {
            EXPECT_EQ(std::string(error.what()), setting + ": Broken pipe");
            failed = true;
        }
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(contents(marker), "run\n");
    // The repeat runs the command again, whether or not this write gets through.
    try {
        channel->flush();
    } catch (const PrinterError&) {
    }
    channel.reset();
    EXPECT_EQ(contents(marker).substr(0, 8), "run\nrun\n");
}

// Bytes that went into the pipe are no proof of printing: the end of the channel waits for the
// command and reports one that failed, so a lost listing is not taken for a printed one.
TEST_F(CommandChannel, CloseReportsACommandThatFailed) {
    const fs::path path = dir_ / "printed";
    const struct {
        std::string setting;
        std::string error;  // empty: no error
    } cases[] = {
        {"|cat > '" + path.string() + "'", ""},
        {"|cat >/dev/null; exit 3", ": exited with status 3"},
        {"|cat >/dev/null; kill -TERM $$", ": ended by signal 15"},
    };
    // Each command reads its input first, so that the write cannot meet a closed pipe.
    for (const auto& c : cases) {
        auto channel = makePrinterChannel(c.setting.c_str());
        channel->send("line\r\n");
        std::string error;
        try {
            channel->close();
        } catch (const PrinterError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error.empty() ? "" : c.setting + c.error) << c.setting;
    }
    EXPECT_EQ(contents(path), "line\r\n");
}

}  // namespace
