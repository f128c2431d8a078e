// Stream mode through pipes: key decoding (CR LF as one Enter, 0 and a scan code, the end of
// the input as Ctrl+Break), the transcript written before a wait, Escape taken between retries
// without losing other keys, and a closed output ending the program.
#include "console/stream_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/screen.h"
#include "support/scripted_display.h"

using namespace std::literals;

namespace {

struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void write(std::string_view bytes) const {
        ASSERT_EQ(::write(writeEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything written so far, without waiting for more.
    std::string drain() const {
        ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
        std::string text;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(readEnd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }
    void closeRead() {
        if (readEnd >= 0) ::close(readEnd);
        readEnd = -1;
    }
    void closeWrite() {
        if (writeEnd >= 0) ::close(writeEnd);
        writeEnd = -1;
    }
    int readEnd = -1;
    int writeEnd = -1;
};

struct StreamFixture {
    Pipe input;
    Pipe output;
    StreamDisplay display{input.readEnd, output.writeEnd};
    Screen screen;
};

TEST(StreamDisplay, DecodesTheInputBytesIntoKeys) {
    StreamFixture f;
    f.input.write("a\r\nb\rc\nd\0\x51\0\0\x1b" "e\n\n"sv);
    f.input.closeWrite();
    const std::vector<Key> expected = {
        Key::character('a'), Key::character(13), Key::character('b'), Key::character(13),
        Key::character('c'), Key::character(13), Key::character('d'), Key::extended(81),
        Key::ctrlBreak(),    Key::character(27), Key::character('e'), Key::character(13),
        Key::character(13),  Key::ctrlBreak(),   Key::ctrlBreak(),
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(f.display.waitKey(f.screen), expected[i]) << "key " << i;
}

TEST(StreamDisplay, LineFeedOfACrLfPairArrivingLaterIsDropped) {
    StreamFixture f;
    f.input.write("x\r");
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character('x'));
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character(13));  // does not wait for the LF
    f.input.write("\ny");
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character('y'));
}

TEST(StreamDisplay, ALoneZeroAtTheEndIsTheEndOfInput) {
    StreamFixture f;
    f.input.write("\0"sv);
    f.input.closeWrite();
    EXPECT_EQ(f.display.waitKey(f.screen), Key::ctrlBreak());
}

TEST(StreamDisplay, TranscriptIsWrittenBeforeAWait) {
    StreamFixture f;
    for (char c : "Input File >"sv) f.display.transcribeChar(static_cast<unsigned char>(c));
    EXPECT_EQ(f.output.drain(), "");
    f.input.write("k");
    f.display.waitKey(f.screen);
    EXPECT_EQ(f.output.drain(), "Input File >");
    f.display.transcribeChar('\xe9');
    f.display.transcribeLineEnd();
    f.display.finish(f.screen);
    EXPECT_EQ(f.output.drain(), "\xe9\n");
}

TEST(StreamDisplay, PollFindsNoKeyAndLosesNone) {
    StreamFixture f;
    f.input.write("q");
    EXPECT_FALSE(f.display.pollKey(f.screen).has_value());
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character('q'));
}

TEST(StreamDisplay, TakeEscapeTakesOnlyAWaitingEscape) {
    StreamFixture f;
    EXPECT_FALSE(f.display.takeEscape(f.screen, 0));  // nothing waiting
    f.input.write("x\x1by\r\n\x1b");
    EXPECT_FALSE(f.display.takeEscape(f.screen, 0));
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character('x'));
    EXPECT_TRUE(f.display.takeEscape(f.screen, 1));
    EXPECT_FALSE(f.display.takeEscape(f.screen, 0));
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character('y'));
    EXPECT_EQ(f.display.waitKey(f.screen), Key::character(13));
    // The LF of the pair is not taken for a key, and the Escape behind it is found.
    EXPECT_TRUE(f.display.takeEscape(f.screen, 0));
    f.input.closeWrite();
    EXPECT_EQ(f.display.waitKey(f.screen), Key::ctrlBreak());
}

// With a signal watch, a terminating signal ends the program at the next wait for a key, and
// a check for a key while printing, with 128 + the signal; the transcript is written first.
TEST(StreamDisplay, ATerminatingSignalEndsTheWaitWithItsStatus) {
    for (const bool waiting : {true, false}) {
        Pipe input, output;
        std::signal(SIGINT, SIG_DFL);  // not ignored, whatever this test was started with
        SignalWatch watch;
        StreamDisplay display(input.readEnd, output.writeEnd, &watch);
        Screen screen;
        display.transcribeChar('x');
        std::raise(SIGINT);
        int status = -1;
        try {
            if (waiting) {
                display.waitKey(screen);
            } else {
                display.pollKey(screen);
            }
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(status, 128 + SIGINT) << waiting;
        if (waiting) {
            EXPECT_EQ(output.drain(), "x");
        }
    }
}

// SIGPIPE ignored while it lives, as the program has it, so that a closed pipe gives EPIPE.
struct SigpipeIgnored {
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
    }
    ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous, nullptr); }
    struct sigaction previous {};
};

TEST(StreamDisplay, ClosedOutputEndsTheProgramQuietly) {
    SigpipeIgnored ignored;
    StreamFixture f;
    f.output.closeRead();
    f.display.transcribeChar('a');
    try {
        f.display.waitKey(f.screen);
        ADD_FAILURE() << "the wait should end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 141);
        EXPECT_TRUE(end.diagnostic.empty());
    }
    // Later output and the finish do not write again, and finishing does not throw.
    EXPECT_THROW(f.display.transcribeChar('b'), ProgramEnd);
    f.display.finish(f.screen);
}

// A transcript that fails only at the finish (nothing waited for a key after it): the end
// becomes status 1 with one line after what the end carried, 141 for a closed pipe, and the
// signal's end when a terminating signal cut the write short.
TEST(StreamDisplay, AFailedTranscriptChangesTheEndAtTheFinish) {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    for (const int status : {0, 1, 130}) {
        Pipe input;
        StreamDisplay display(input.readEnd, full);
        Screen screen;
        display.transcribeChar('x');
        display.finish(screen);
        const ProgramEnd end = display.settle(ProgramEnd{status, status == 1 ? "why" : ""});
        EXPECT_EQ(end.status, 1) << status;
        EXPECT_EQ(end.diagnostic, std::string(status == 1 ? "why\n" : "") +
                                      "trelvix: Unable to write standard output: No space left on device");
    }
    {
        // Nothing written, nothing to tell.
        Pipe input;
        StreamDisplay display(input.readEnd, full);
        display.finish(Screen{});
        EXPECT_EQ(display.settle(ProgramEnd{0, ""}).status, 0);
    }
    {
        // Told once by the end it threw, not again at the finish.
        Pipe input;
        StreamDisplay display(input.readEnd, full);
        Screen screen;
        display.transcribeChar('x');
        EXPECT_EQ(endStatusOf([&] { display.waitKey(screen); }), 1);
        display.finish(screen);
        EXPECT_EQ(display.settle(ProgramEnd{1, ""}).diagnostic, "");
    }
    ::close(full);

    {
        SigpipeIgnored ignored;
        StreamFixture f;
        f.output.closeRead();
        f.display.transcribeChar('a');
        f.display.finish(f.screen);
        const ProgramEnd end = f.display.settle(ProgramEnd{0, ""});
        EXPECT_EQ(end.status, 141);
        EXPECT_EQ(end.diagnostic, "");
    }

    {
        // The output's reader never reads: after the signal the finish gives up at once.
        Pipe input, output;
        std::signal(SIGTERM, SIG_DFL);
        SignalWatch watch;
        StreamDisplay display(input.readEnd, output.writeEnd, &watch);
        Screen screen;
        // The first 64 KiB fill the pipe; the rest could only wait.
        for (int i = 0; i < 65536 + 10; ++i) display.transcribeChar('y');
        std::raise(SIGTERM);
        display.finish(screen);
        // Even an end that was no failure: the transcript was cut short by the signal.
        const ProgramEnd end = display.settle(ProgramEnd{0, ""});
        EXPECT_EQ(end.status, 128 + SIGTERM);
        EXPECT_EQ(end.diagnostic, "");
    }
}

TEST(StreamDisplay, ConsoleTranscriptOfPromptsAndTheEndOfInput) {
    StreamFixture f;
    MemoryPrinter printer;
    Console console(f.display, printer);
    f.input.write("DATX\bA.BIN\r\n12,5\r\n7\r\n");
    f.input.closeWrite();
    console.writeLine("Trelvix");
    EXPECT_EQ(console.promptLine("Input File >"), "DATA.BIN");
    EXPECT_EQ(console.promptInteger("Width >"), 7);
    EXPECT_EQ(endStatusOf([&] { console.readKey(); }), breakStatus);
    f.display.finish(console.screen());
    EXPECT_EQ(f.output.drain(), "Trelvix\nInput File >DATA.BIN\nWidth >12,5\n\nRedo from start\nWidth >7\n*Break*\n");
}

}  // namespace
