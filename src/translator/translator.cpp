// translate: file 1 through the stream translator into file 3, in blocks (an input of more than
// one block may be decided on deciding threads, when the process may use two processors or
// more and the first block shows that it pays), then the output is cut after its last byte.
// Refuses to overwrite its own input or its definition file. The input is read to the length it
// had when the translation began: bytes added later are left out, and an input that ends before
// that length is a failed read. A stream (a pipe), and a file whose size says 0 but which holds
// data (/proc), are read to their end. A failed read or write ends the program with its message and
// status 1; a terminating signal, taken between blocks or when it cuts short a write that waits
// (a pipe nobody reads), ends it with its message and status 128 + the signal. After either the
// output is cut after what was written, so that it holds an exact beginning of the translation.
#include "translator/translator.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <span>
#include <optional>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "state/run_state.h"
#include "translator/matcher.h"
#include "translator/processors.h"
#include "translator/read_ahead.h"
#include "translator/write_behind.h"
#include "translator/stream_translator.h"

namespace {

class OutputFileSink : public ByteSink {
public:
    explicit OutputFileSink(OutputFile& file) : file_(file) {}
    void put(std::span<const unsigned char> bytes) override { file_.write(bytes); }

private:
    OutputFile& file_;
};

constexpr std::string_view readFailure = "Unable to Read Input File ";
constexpr std::string_view writeFailure = "Unable to Write Output File ";

[[noreturn]] void fail(Console& console, std::string_view message, const std::string& name) {
    console.writeText(message);
    console.writeLine(name);
    endProgram(1);
}

// The message of a failed step, and the system's reason after the screen is restored.
void say(Console& console, std::string_view message, const std::string& name, const FileError& error) {
    console.reportAfterRestore("trelvix: " + name + ": " + error.what());
    console.writeText(message);
    console.writeLine(name);
}

// Before a byte was written: the message, and the end.
[[noreturn]] void failed(Console& console, std::string_view message, const std::string& name, const FileError& error) {
    say(console, message, name, error);
    endProgram(1);
}

// Cuts the output after the bytes written (a regular file); true when it was cut. A cut that
// fails has its reason after the screen is restored.
bool cutOutput(Console& console, OutputFile& output, const std::string& name) {
    try {
        if (!output.isRegular()) return false;
        output.cutAfterWritten();
        return true;
    } catch (const FileError& error) {
        console.reportAfterRestore("trelvix: " + name + ": " + error.what());
        return false;
    }
}

// The output holds a translated beginning and nothing after it, and the message says so.
[[noreturn]] void interrupted(Console& console, OutputFile& output, const std::string& name, int number) {
    cutOutput(console, output, name);
    console.writeText("Translation Interrupted, Output File Incomplete ");
    console.writeLine(name);
    endProgram(128 + number);
}

// A read or write that failed after the translation began: the message, then the output cut
// after the bytes written, so that it holds an exact beginning of the translation, and a line
// that says how far it goes.
[[noreturn]] void failedPartWay(Console& console, std::string_view message, const std::string& name,
                                const FileError& error, OutputFile& output, const std::string& outName) {
    say(console, message, name, error);
    console.writeText(cutOutput(console, output, outName) ? "Output File Incomplete, Cut after Byte "
                                                          : "Output File Incomplete after Byte ");
    console.writeNumber(output.written());
    console.writeLine();
    endProgram(1);
}

// A write that a terminating signal cut short ends as the signal does; standard output closed
// by its reader ends quietly, as a closed pipe ends the rest of the program.
[[noreturn]] void writeFailed(Console& console, OutputFile& output, const std::string& name, const FileError& error) {
    if (const int number = SignalWatch::pending(); number != 0) interrupted(console, output, name, number);
    if (output.standardOutput() && error.error() == EPIPE) endProgram(closedPipeStatus);
    failedPartWay(console, writeFailure, name, error, output, name);
}

// A read that a terminating signal cut short (a pipe that waited for its writer) ends as the
// signal does.
[[noreturn]] void readFailed(Console& console, const FileError& error, const RunState& state, OutputFile& output) {
    if (const int number = SignalWatch::pending(); number != 0) interrupted(console, output, state.outName, number);
    failedPartWay(console, readFailure, state.inName, error, output, state.outName);
}

// The input ended before the length it had when the translation began.
FileError shrank(std::int64_t endedAt, std::int64_t length) {
    return FileError("read: the file shrank while it was read (it ended after byte " + std::to_string(endedAt) +
                         " of the " + std::to_string(length) + " it had at the start)",
                     0);
}

// An empty input is not translated: the output stays as it was opened.
[[noreturn]] void noData(Console& console, const std::string& name) {
    console.writeText("No Data in Input File ");
    console.writeLine(name);
    endProgram(0);
}

// The threads that read a stream ahead (read_ahead.h) and write a pipe behind (write_behind.h),
// when there are any: stopped before anything is said, so that they no longer read, write nor
// ask for keys meanwhile.
struct Helpers {
    std::optional<WriteBehind> behind;  // first: the translator's sink, made before it
    std::optional<ReadAhead> ahead;
    void stop() {
        if (ahead) ahead->stop();
        if (behind) behind->stop();
    }
};

// The end of a translation whose input was read to its end: every byte handed on and written,
// the output cut after the last.
[[noreturn]] void finishTranslation(Console& console, Helpers& helpers, StreamTranslator& translator,
                                    OutputFile& output, const std::string& outName) {
    try {
        translator.finish();
        if (helpers.behind) helpers.behind->drain();
        helpers.stop();
        output.cutAfterWritten();
    } catch (const FileError& error) {
        helpers.stop();
        writeFailed(console, output, outName, error);
    }
    endProgram(0);
}

// The blocks of a stream read ahead (read_ahead.h), then the end; the reading thread is
// stopped before anything is said, so that it no longer reads (nor asks for keys) meanwhile.
[[noreturn]] void translateReadAhead(RunState& state, Console& console, Helpers& helpers,
                                     StreamTranslator& translator, OutputFile& output) {
    ReadAhead& ahead = *helpers.ahead;
    for (bool first = true;; first = false) {
        if (const int number = SignalWatch::pending(); number != 0) {
            helpers.stop();
            interrupted(console, output, state.outName, number);
        }
        std::span<const unsigned char> block;
        try {
            block = ahead.next();
        } catch (const FileError& error) {
            helpers.stop();
            readFailed(console, error, state, output);
        }
        if (first && block.empty()) {
            helpers.stop();
            noData(console, state.inName);
        }
        try {
            translator.feed(block);
        } catch (const FileError& error) {
            helpers.stop();
            writeFailed(console, output, state.outName, error);
        }
        if (block.size() < StreamTranslator::defaultBlockSize) break;
    }
    ahead.stop();
    finishTranslation(console, helpers, translator, output, state.outName);
}

}  // namespace

void translate(RunState& state, Console& console) {
    assert(state.files.input && state.files.output);
    InputFile& input = *state.files.input;
    OutputFile& output = *state.files.output;

    bool sameAsInput = false;
    bool sameAsDefinition = false;
    bool pipeOutput = false;
    try {
        pipeOutput = output.isPipe();
        state.fileLength = input.length();
        const FileIdentity written = output.identity();
        sameAsInput = input.identity() == written;
        sameAsDefinition = state.files.definition && state.files.definition->identity() == written;
    } catch (const FileError& error) {
        failed(console, readFailure, state.inName, error);
    }
    // A stream (a pipe), and a file whose size says 0 but which holds data all the same
    // (/proc, /sys), are read to their end: their length is known only then.
    bool toTheEnd = input.sequential();
    if (!toTheEnd && state.fileLength == 0) {
        unsigned char first = 0;
        try {
            if (input.readAt(1, std::span(&first, 1)) == 0) noData(console, state.inName);
        } catch (const FileError& error) {
            failed(console, readFailure, state.inName, error);
        }
        toTheEnd = true;
    }
    if (sameAsInput) fail(console, "Output File is the Input File ", state.outName);
    if (sameAsDefinition) fail(console, "Output File is the Definition File ", state.outName);

    Matcher matcher(state.substitutions);
    // Deciding threads are worth a look when there is more than one block to decide, the table
    // has pairs that are not a byte map (else there is nothing to decide) and the translation
    // may run two threads or more: one for this thread, which reads, copies and writes, the
    // others for them. Taken on after the first block when the matcher's time over it says they
    // pay (StreamTranslator::decidersPay: its time a byte and, with one deciding thread, a
    // replacement), or always when TRELVIX_THREADS asks for them.
    const processors::Threads threads = processors::usableThreads();
    const bool longInput =
        toTheEnd || state.fileLength > static_cast<std::int64_t>(StreamTranslator::defaultBlockSize);
    const bool deciding = matcher.longest() > 0 && matcher.byteMap() == nullptr && longInput && threads.count > 1;
    const std::size_t deciders =
        std::min(StreamTranslator::mostDeciders, static_cast<std::size_t>(std::max(threads.count - 1, 1)));
    // With a second processor, a pipe is written behind the translation and a stream is read
    // ahead of it, each on a thread of its own; without a thread to be had, in turn.
    Helpers helpers;
    if (pipeOutput && threads.count > 1) {
        try {
            helpers.behind.emplace(output);
        } catch (const std::system_error&) {
        }
    }
    OutputFileSink direct(output);
    ByteSink& sink = helpers.behind ? static_cast<ByteSink&>(*helpers.behind) : direct;
    StreamTranslator translator(matcher, sink, StreamTranslator::defaultBlockSize,
                                deciding ? StreamTranslator::Threads::asNeeded : StreamTranslator::Threads::one,
                                deciders, threads.asked ? 0.0 : StreamTranslator::decidersFromNanosecondsPerByte);
    if (input.sequential() && threads.count > 1) {
        try {
            helpers.ahead.emplace(input, StreamTranslator::defaultBlockSize);
        } catch (const std::system_error&) {
        }
    }
    if (helpers.ahead) translateReadAhead(state, console, helpers, translator, output);
    const std::int64_t length = state.fileLength;
    for (std::int64_t position = 1; toTheEnd || position <= length;) {
        if (const int number = SignalWatch::pending(); number != 0) {
            helpers.stop();
            interrupted(console, output, state.outName, number);
        }
        std::span<unsigned char> space = translator.space();
        if (!toTheEnd) {
            space = space.first(static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(space.size()), length - position + 1)));
        }
        std::size_t n = 0;
        try {
            n = input.readAt(position, space);
            // readAt fills the space unless the input has ended.
            if (n < space.size() && !toTheEnd) throw shrank(position - 1 + static_cast<std::int64_t>(n), length);
        } catch (const FileError& error) {
            helpers.stop();
            readFailed(console, error, state, output);
        }
        if (position == 1 && n == 0) {
            helpers.stop();
            noData(console, state.inName);
        }
        position += static_cast<std::int64_t>(n);
        try {
            translator.commit(n);
        } catch (const FileError& error) {
            helpers.stop();
            writeFailed(console, output, state.outName, error);
        }
        if (n < space.size()) break;
    }
    finishTranslation(console, helpers, translator, output, state.outName);
}
