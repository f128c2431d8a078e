// The printer: the line layout at several widths, the console's delivery that never holds up
// the keyboard, and the file and command channels with their failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// A printer in memory that counts the lines written in place.
class CountingPrinter : public MemoryPrinter {
public:
    int commits = 0;
    void commit(std::size_t n) override {
        ++commits;
        MemoryPrinter::commit(n);
    }
};

TEST(ConsolePrinter, FilledLineSendsWhatPrinterWriteLineSends) {
    for (const auto& c : printerLineCases()) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", column " + std::to_string(c.column) + ", length " +
                     std::to_string(c.length));
        const std::string text = printableText(c.length);
        ScriptedDisplay display;
        MemoryPrinter generalPrinter;
        CountingPrinter filledPrinter;
        Console general(display, generalPrinter);
        Console filled(display, filledPrinter);
        placeColumn(general, c.width, c.column);
        placeColumn(filled, c.width, c.column);
        general.printerWriteLine(text);
        filled.printerWriteFilledLine(c.length, [&](char* out) { text.copy(out, c.length); });
        EXPECT_TRUE(general.printerDeliver(PrinterGoal::listingEnd));
        EXPECT_TRUE(filled.printerDeliver(PrinterGoal::listingEnd));
        EXPECT_EQ(filledPrinter.bytes(), generalPrinter.bytes());
        EXPECT_EQ(filled.printerColumn(), general.printerColumn());
        // Only a line that fits is written in place.
        EXPECT_EQ(filledPrinter.commits, printerLineFits(c.width, c.column, c.length) ? 1 : 0);
    }
}

TEST(ConsolePrinter, WidthAndColumnAcrossOperations) {
    ScriptedConsole s;
    s.console.setPrinterWidth(40);
    s.console.printerWriteText(std::string(20, 'a'));
    s.console.printerWriteText(std::string(30, 'b'));
    s.console.printerWriteLine();
    EXPECT_EQ(s.printer.bytes(), "");  // taken, not yet delivered
    EXPECT_TRUE(s.console.printerDeliver(PrinterGoal::listingEnd));
    EXPECT_EQ(s.printer.bytes(), std::string(20, 'a') + "\r\n" + std::string(30, 'b') + "\r\n");
    EXPECT_EQ(s.console.printerColumn(), 0);
    EXPECT_TRUE(s.display.transcript.empty());
}

TEST(ConsolePrinter, RepeatedDeliveryAfterAFailureLosesAndDoublesNothing) {
    ScriptedConsole s;
    s.console.printerWriteText(std::string(70, 'a'));
    s.printer.failNext(1);
    EXPECT_THROW(s.console.printerDeliver(PrinterGoal::keepUp), PrinterError);
    s.console.printerWriteText(std::string(20, 'b'));
    EXPECT_EQ(s.console.printerColumn(), 20);
    EXPECT_TRUE(s.console.printerDeliver(PrinterGoal::keepUp));
    EXPECT_EQ(s.printer.bytes(), std::string(70, 'a') + "\r\n" + std::string(20, 'b'));
}

// A printer that is behind for its next `busy` deliveries.
class BusyPrinter : public PrinterChannel {
public:
    int busy = 0;
    int deliveries = 0;
    std::string bytes;
    void send(std::string_view text) override { bytes.append(text); }
    bool deliver(PrinterGoal) override {
        ++deliveries;
        return busy-- <= 0;
    }
    std::size_t pending() const override { return busy > 0 ? 1 : 0; }
    void abandonListing() override {}
};

TEST(ConsolePrinter, DeliveryWaitsForTheBusyPrinterUnlessAKeyIsWaiting) {
    ScriptedDisplay display;
    BusyPrinter printer;
    Console console(display, printer);
    printer.busy = 3;
    console.printerWriteLine("x");
    EXPECT_TRUE(console.printerDeliver(PrinterGoal::keepUp));
    EXPECT_EQ(display.readyWaits, 3);
    EXPECT_EQ(printer.deliveries, 4);
    // A key typed meanwhile ends the wait at once and stays for whoever reads keys.
    printer.busy = 3;
    display.typeAhead("s");
    EXPECT_FALSE(console.printerDeliver(PrinterGoal::keepUp));
    EXPECT_EQ(display.readyWaits, 4);
    EXPECT_EQ(display.typedAhead.size(), 1u);
}

// A printer that has taken nothing for long enough is a failure: in a terminal one that may
// clear (row 25 then says so) from the stall notice on, and where nobody can press a key one
// that loses the listing once the patience is over. One that keeps taking bytes, however slowly,
// never is; nor is the time a waiting key spends.
TEST(ConsolePrinter, APrinterThatTakesNothingFails) {
    using std::chrono::milliseconds;
    struct Case {
        bool scripted;
        int busy;  // deliveries behind before the printer takes anything
        PrinterError::Kind kind;
        milliseconds least;  // the time before the failure, at least
    } cases[] = {
        {true, 1000, PrinterError::Kind::listingLost, milliseconds(300)},
        {false, 1000, PrinterError::Kind::notReady, Console::printerStallNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scripted ? "scripted" : "terminal");
        ScriptedDisplay display;
        display.isScripted = c.scripted;
        BusyPrinter printer;
        Console console(display, printer);
        console.setPrinterPatience(milliseconds(300));
        printer.busy = c.busy;
        console.printerWriteLine("x");
        const auto start = std::chrono::steady_clock::now();
        try {
            console.printerDeliver(PrinterGoal::listingEnd);
            ADD_FAILURE() << "no failure";
        } catch (const PrinterError& error) {
            EXPECT_EQ(error.endsListing(), c.kind == PrinterError::Kind::listingLost);
            EXPECT_STREQ(error.what(), "printer: has taken nothing for 1 s");
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.least);
        // Asked again, a printer that still takes nothing fails at once.
        const auto again = std::chrono::steady_clock::now();
        EXPECT_THROW(console.printerDeliver(PrinterGoal::listingEnd), PrinterError);
        EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(250));
        // Given up, the next listing starts the clock afresh.
        console.printerAbandon();
        printer.busy = 2;
        EXPECT_TRUE(console.printerDeliver(PrinterGoal::listingEnd));
    }
}

// Takes one byte a delivery.
class TricklePrinter : public MemoryPrinter {
public:
    std::size_t left = 0;
    bool deliver(PrinterGoal goal) override {
        if (left == 0) return MemoryPrinter::deliver(goal);
        --left;
        return false;
    }
    std::size_t pending() const override { return left; }
};

TEST(ConsolePrinter, APrinterThatTakesSlowlyNeverStalls) {
    ScriptedDisplay display;
    TricklePrinter printer;
    Console console(display, printer);
    console.setPrinterPatience(std::chrono::milliseconds(150));
    console.printerWriteLine("xyz");
    printer.left = 5;  // five waits of 100 ms, longer than the patience in all
    EXPECT_TRUE(console.printerDeliver(PrinterGoal::listingEnd));
    EXPECT_EQ(printer.bytes(), "xyz\r\n");
}

TEST(PrinterPatience, FromTheSetting) {
    using std::chrono::milliseconds;
    const milliseconds fallback(30000);
    struct Case {
        const char* setting;
        milliseconds patience;
        bool complaint;
    } cases[] = {
        {nullptr, fallback, false}, {"", fallback, false},      {"5", milliseconds(5000), false},
        {"0.25", milliseconds(250), false}, {"86400", milliseconds(86400000), false},
        {"0", fallback, true},      {"-3", fallback, true},     {"soon", fallback, true},
        {"5s", fallback, true},     {"86401", fallback, true},  {"nan", fallback, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        std::string complaint;
        EXPECT_EQ(printerPatienceFrom(c.setting, fallback, complaint), c.patience);
        EXPECT_EQ(!complaint.empty(), c.complaint) << complaint;
    }
}

TEST(ConsolePrinter, ReportsAreKeptOnceEach) {
    ScriptedConsole s;
    s.console.reportAfterRestore("trelvix: a");
    s.console.reportAfterRestore("trelvix: b");
    s.console.reportAfterRestore("trelvix: a");
    EXPECT_EQ(s.console.reportsAfterRestore(), (std::vector<std::string>{"trelvix: a", "trelvix: b"}));
}

// Delivers as the console does, waiting on the channel's descriptors (not on a keyboard), until
// the goal is reached; the message of the PrinterError it ends with, or empty.
std::string deliverAll(PrinterChannel& channel, PrinterGoal goal = PrinterGoal::listingEnd) {
    try {
        while (!channel.deliver(goal)) {
            std::vector<pollfd> fds;
            channel.waitSet(fds);
            ::poll(fds.data(), fds.size(), 100);
        }
    } catch (const PrinterError& error) {
        return error.what();
    }
    return "";
}

// The PrinterError that delivering to the listing's end throws (it must throw).
PrinterError deliveryFailure(PrinterChannel& channel) {
    try {
        while (!channel.deliver(PrinterGoal::listingEnd)) {
            std::vector<pollfd> fds;
            channel.waitSet(fds);
            ::poll(fds.data(), fds.size(), 100);
        }
    } catch (const PrinterError& error) {
        return error;
    }
    ADD_FAILURE() << "the delivery did not fail";
    return PrinterError("");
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

TEST_F(FileChannel, OpensAtTheFirstByteAndGivesARegularFileLargeWrites) {
    const fs::path path = dir_ / "out.prn";
    auto channel = makePrinterChannel(path.c_str());
    EXPECT_TRUE(channel->deliver(PrinterGoal::keepUp));
    EXPECT_FALSE(fs::exists(path));  // nothing printed, nothing opened
    channel->send("abc");
    EXPECT_TRUE(channel->deliver(PrinterGoal::keepUp));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(contents(path), "");  // a few bytes wait for more
    const std::string block(64 * 1024, 'x');
    channel->send(block);
    EXPECT_TRUE(channel->deliver(PrinterGoal::keepUp));
    EXPECT_EQ(contents(path), "abc" + block);
    channel->send("def");
    EXPECT_TRUE(channel->deliver(PrinterGoal::listingEnd));
    EXPECT_EQ(contents(path), "abc" + block + "def");
    channel->send("ghi");
    channel.reset();  // the rest is written at the end
    EXPECT_EQ(contents(path), "abc" + block + "defghi");
}

// Lines written in place count as much as sent ones: the file gets its large writes on the way,
// not the whole listing at its end.
TEST_F(FileChannel, LinesWrittenInPlaceReachTheFileOnTheWay) {
    const fs::path path = dir_ / "out.prn";
    auto channel = makePrinterChannel(path.c_str());
    ScriptedDisplay display;
    Console console(display, *channel);
    const std::string line(78, 'q');
    for (int i = 0; i < 2000; ++i) {
        console.printerWriteFilledLine(line.size(), [&](char* out) { line.copy(out, line.size()); });
        if (!console.printerKeepsUp()) {
            EXPECT_TRUE(console.printerDeliver(PrinterGoal::keepUp));
        }
    }
    EXPECT_GE(fs::file_size(path), 64u * 1024);
    EXPECT_TRUE(console.printerDeliver(PrinterGoal::listingEnd));
    EXPECT_EQ(fs::file_size(path), 2000u * 80);
}

TEST_F(FileChannel, AppendsToAnExistingFile) {
    const fs::path path = dir_ / "out.prn";
    std::ofstream(path) << "old\n";
    auto channel = makePrinterChannel(path.c_str());
    channel->send("new");
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(contents(path), "old\nnew");
}

TEST_F(FileChannel, DefaultIsLpt1InTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    {
        auto channel = makePrinterChannel(nullptr);
        channel->send("x\r\n");
        EXPECT_EQ(deliverAll(*channel), "");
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
    // Reported at the first byte, however few bytes wait.
    ASSERT_EQ(deliverAll(*channel, PrinterGoal::keepUp), name + ": Not a directory");
    EXPECT_FALSE(deliveryFailure(*channel).endsListing());
    fs::remove(blocker);
    fs::create_directory(blocker);
    channel->send("second");
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(contents(name), "first second");
}

// Room is written in place and taken only as far as it is committed, in order with sends; a
// reserve delivers nothing.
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
    const std::string block(100 * 1024, 'd');
    room = channel->reserve(block.size());
    ASSERT_NE(room, nullptr);
    block.copy(room, block.size());
    channel->commit(block.size());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(contents(path), "axyb" + block);
}

// A printer file that is a file the program reads, under any name, is refused: the listing is
// lost, and nothing is appended to the file.
TEST_F(FileChannel, RefusesAFileItWasToldToKeepClearOf) {
    const fs::path input = dir_ / "input.bin";
    std::ofstream(input) << "data";
    fs::create_symlink(input, dir_ / "link");
    struct stat info {};
    ASSERT_EQ(::stat(input.c_str(), &info), 0);
    auto channel = makePrinterChannel((dir_ / "link").c_str());
    channel->refuse({info.st_dev, info.st_ino, "input"});
    channel->send("listing");
    const PrinterError failure = deliveryFailure(*channel);
    EXPECT_TRUE(failure.endsListing());
    EXPECT_EQ(std::string(failure.what()), (dir_ / "link").string() + ": the printer file is the input file");
    EXPECT_EQ(contents(input), "data");
    // Any other file is written as ever.
    auto other = makePrinterChannel((dir_ / "other").c_str());
    other->refuse({info.st_dev, info.st_ino, "input"});
    other->send("listing");
    EXPECT_EQ(deliverAll(*other), "");
    EXPECT_EQ(contents(dir_ / "other"), "listing");
}

TEST_F(FileChannel, FullDeviceGivesTheSystemsReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto channel = makePrinterChannel("/dev/full");
    channel->send("x");
    EXPECT_EQ(deliverAll(*channel, PrinterGoal::keepUp), "/dev/full: No space left on device");
}

// A named pipe stands for a device: written without waiting, so the program is never stuck in a
// write; nobody reading is a printer that is not ready.
class FifoPrinter : public PrinterDir {
protected:
    void SetUp() override { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }
    void TearDown() override {
        if (reader_ >= 0) ::close(reader_);
    }
    void openReader() {
        reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader_, 0);
    }
    std::string readAll() {
        std::string got;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(reader_, chunk, sizeof chunk)) > 0) got.append(chunk, static_cast<std::size_t>(n));
        return got;
    }
    const fs::path path_ = dir_ / "printer.fifo";
    int reader_ = -1;
};

TEST_F(FifoPrinter, WithoutAReaderFailsAndWorksOnceOneIsThere) {
    auto channel = makePrinterChannel(path_.c_str());
    channel->send("page");
    ASSERT_EQ(deliverAll(*channel, PrinterGoal::keepUp), path_.string() + ": No such device or address");
    openReader();
    EXPECT_TRUE(channel->deliver(PrinterGoal::keepUp));  // a device gets every byte at once
    EXPECT_EQ(readAll(), "page");
}

TEST_F(FifoPrinter, FullPipeIsWaitedForNotBlockedOn) {
    openReader();
    auto channel = makePrinterChannel(path_.c_str());
    const std::string block(1 << 20, 'p');
    channel->send(block);
    EXPECT_FALSE(channel->deliver(PrinterGoal::keepUp));
    std::vector<pollfd> fds;
    channel->waitSet(fds);
    ASSERT_EQ(fds.size(), 1u);
    EXPECT_EQ(fds[0].events, POLLOUT);
    std::string got = readAll();
    while (!channel->deliver(PrinterGoal::listingEnd)) got += readAll();
    got += readAll();
    EXPECT_EQ(got, block);
    fds.clear();
    channel->waitSet(fds);
    EXPECT_TRUE(fds.empty());
}

// A device that takes every write whole gets small batches; once it is behind, every line as it
// comes, until a listing has been taken whole.
TEST_F(FifoPrinter, BatchesOnlyWhileThePrinterKeepsUp) {
    openReader();
    auto channel = makePrinterChannel(path_.c_str());
    EXPECT_EQ(channel->keepUpBacklog(), 0u);  // not open yet: the first byte opens it
    channel->send("x");
    EXPECT_TRUE(channel->deliver(PrinterGoal::keepUp));
    EXPECT_EQ(channel->keepUpBacklog(), 4096u);
    channel->send(std::string(1 << 20, 'p'));
    EXPECT_FALSE(channel->deliver(PrinterGoal::keepUp));
    EXPECT_EQ(channel->keepUpBacklog(), 0u);
    std::string got = readAll();
    while (!channel->deliver(PrinterGoal::listingEnd)) got += readAll();
    got += readAll();
    EXPECT_EQ(got.size(), (1u << 20) + 1);
    EXPECT_EQ(channel->keepUpBacklog(), 4096u);
}

TEST_F(FifoPrinter, AbandonedListingDropsWhatWasNotTaken) {
    openReader();
    auto channel = makePrinterChannel(path_.c_str());
    channel->send(std::string(1 << 20, 'p'));
    EXPECT_FALSE(channel->deliver(PrinterGoal::keepUp));
    channel->abandonListing();
    const std::size_t taken = readAll().size();
    EXPECT_LT(taken, 1u << 20);
    channel->send("next");
    EXPECT_TRUE(channel->deliver(PrinterGoal::listingEnd));
    EXPECT_EQ(readAll(), "next");
}

TEST_F(FifoPrinter, ReaderThatLeavesIsNotReadyUntilANewOneComes) {
    openReader();
    auto channel = makePrinterChannel(path_.c_str());
    channel->send("one");
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(readAll(), "one");
    ::close(reader_);
    reader_ = -1;
    channel->send("two");
    const std::string error = deliverAll(*channel);
    EXPECT_EQ(error, path_.string() + ": Broken pipe");
    EXPECT_EQ(deliverAll(*channel), path_.string() + ": No such device or address");
    openReader();
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(readAll(), "two");
}

using CommandChannel = PrinterDir;

TEST_F(CommandChannel, OneRunOfTheCommandEachListing) {
    const fs::path path = dir_ / "printed";
    const fs::path runs = dir_ / "runs";
    const std::string setting = "|cat >> '" + path.string() + "'; echo run >> '" + runs.string() + "'";
    auto channel = makePrinterChannel(setting.c_str());
    EXPECT_TRUE(channel->deliver(PrinterGoal::listingEnd));  // no byte, no run
    for (const char* listing : {"first\r\n\f", "second\r\n\f"}) {
        channel->send(listing);
        EXPECT_EQ(deliverAll(*channel, PrinterGoal::keepUp), "");
        EXPECT_EQ(deliverAll(*channel), "");
        // The listing ended with the command: its job is done once deliver says so.
        EXPECT_EQ(contents(path).substr(contents(path).size() - std::string(listing).size()), listing);
    }
    EXPECT_EQ(contents(path), "first\r\n\fsecond\r\n\f");
    EXPECT_EQ(contents(runs), "run\nrun\n");
}

// Bytes that went into the pipe are no proof of printing: the end of a listing waits for the
// command and reports one that failed, so a lost listing is not taken for a printed one.
TEST_F(CommandChannel, ExitStatusIsCheckedAtTheEndOfTheListing) {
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
        SCOPED_TRACE(c.setting);
        auto channel = makePrinterChannel(c.setting.c_str());
        channel->send("line\r\n");
        EXPECT_EQ(deliverAll(*channel), c.error.empty() ? "" : c.setting + c.error);
    }
    EXPECT_EQ(contents(path), "line\r\n");
}

TEST_F(CommandChannel, CommandThatStopsReadingLosesTheListingAndIsNotStartedAgain) {
    const fs::path runs = dir_ / "runs";
    const std::string setting = "|echo run >> '" + runs.string() + "'; head -c 1000 >/dev/null";
    auto channel = makePrinterChannel(setting.c_str());
    const std::string line(80, 'x');
    std::string error;
    bool lost = false;
    for (int i = 0; i < 100000 && error.empty(); ++i) {
        channel->send(line);
        try {
            while (!channel->deliver(PrinterGoal::keepUp)) {
                std::vector<pollfd> fds;
                channel->waitSet(fds);
                ::poll(fds.data(), fds.size(), 100);
            }
        } catch (const PrinterError& e) {
            error = e.what();
            lost = e.endsListing();
        }
    }
    EXPECT_EQ(error, setting + ": stopped reading before the end of the listing");
    EXPECT_TRUE(lost);
    // The rest of the lost listing goes nowhere.
    channel->send(line);
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(contents(runs), "run\n");
    // The next listing is a new job.
    channel->abandonListing();
    channel->send(line);
    EXPECT_EQ(deliverAll(*channel), "");
    EXPECT_EQ(contents(runs), "run\nrun\n");
}

TEST_F(CommandChannel, StandardErrorIsKeptForTheReportsAndTheReason) {
    const std::string setting =
        "|for i in 1 2 3 4 5 6 7; do echo \"said $i\" >&2; done; printf 'no line end\\033' >&2; cat >/dev/null; exit 2";
    auto channel = makePrinterChannel(setting.c_str());
    channel->send("line\r\n");
    const PrinterError failure = deliveryFailure(*channel);
    EXPECT_EQ(std::string(failure.what()), setting + ": exited with status 2");
    EXPECT_TRUE(failure.endsListing());
    EXPECT_EQ(failure.detail(), "no line end?");
    EXPECT_EQ(channel->takeReports(),
              (std::vector<std::string>{"trelvix: printer: said 4", "trelvix: printer: said 5", "trelvix: printer: said 6",
                                        "trelvix: printer: said 7", "trelvix: printer: no line end?"}));
    EXPECT_TRUE(channel->takeReports().empty());
}

TEST_F(CommandChannel, CommandThatIsNotThere) {
    auto channel = makePrinterChannel("|trelvix-no-such-command");
    channel->send("line\r\n");
    const PrinterError failure = deliveryFailure(*channel);
    EXPECT_NE(std::string(failure.what()).find("|trelvix-no-such-command: "), std::string::npos);
    EXPECT_NE(std::string(failure.what()).find("127"), std::string::npos);
    EXPECT_NE(failure.detail().find("not found"), std::string::npos);
}

bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

TEST_F(CommandChannel, AbandonedListingEndsTheCommand) {
    const fs::path pidFile = dir_ / "pid";
    const std::string setting = "|echo $$ > '" + pidFile.string() + "'; exec sleep 30";
    auto channel = makePrinterChannel(setting.c_str());
    channel->send(std::string(1 << 20, 'x'));
    while (channel->deliver(PrinterGoal::keepUp)) {
    }
    for (int i = 0; i < 200 && contents(pidFile).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const pid_t pid = std::stoi(contents(pidFile));
    channel->abandonListing();
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = processGone(pid);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(channel->deliver(PrinterGoal::listingEnd));
}

}  // namespace
