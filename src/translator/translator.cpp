// translate: file 1 through the stream translator into file 3, in blocks (an input of more than
// one block may be decided on deciding threads, when the process may use two processors or
// more and the first block shows that it pays), then the output is cut after its last byte.
// Refuses to overwrite its own input; a failed read or write ends the program with its message
// and status 1; a terminating signal, taken between blocks or when it cuts short a write that
// waits (a pipe nobody reads), ends it with its message, the output cut after what was written,
// and status 128 + the signal.
#include "translator/translator.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <string_view>

#include <sched.h>

#include "console/console.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "state/run_state.h"
#include "translator/matcher.h"
#include "translator/stream_translator.h"

namespace {

class OutputFileSink : public ByteSink {
public:
    explicit OutputFileSink(OutputFile& file) : file_(file) {}
    void put(std::span<const unsigned char> bytes) override { file_.write(bytes); }

private:
    OutputFile& file_;
};

[[noreturn]] void fail(Console& console, std::string_view message, const std::string& name) {
    console.writeText(message);
    console.writeLine(name);
    endProgram(1);
}

// A failed read or write: the message, and the system's reason after the screen is restored.
[[noreturn]] void failed(Console& console, std::string_view message, const std::string& name, const FileError& error) {
    console.reportAfterRestore("trelvix: " + name + ": " + error.what());
    fail(console, message, name);
}

// The output holds a translated beginning and nothing after it, and the message says so.
[[noreturn]] void interrupted(Console& console, OutputFile& output, const std::string& name, int number) {
    try {
        output.cutAfterWritten();
    } catch (const FileError&) {
    }
    console.writeText("Translation Interrupted, Output File Incomplete ");
    console.writeLine(name);
    endProgram(128 + number);
}

// A write that a terminating signal cut short ends as the signal does.
[[noreturn]] void writeFailed(Console& console, OutputFile& output, const std::string& name, const FileError& error) {
    if (const int number = SignalWatch::pending(); number != 0) interrupted(console, output, name, number);
    failed(console, "Unable to Write Output File ", name, error);
}

// The processors this process may run on.
int processorsUsable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

}  // namespace

void translate(RunState& state, Console& console) {
    assert(state.files.input && state.files.output);
    InputFile& input = *state.files.input;
    OutputFile& output = *state.files.output;
    const char* readFailure = "Unable to Read Input File ";

    bool sameFile = false;
    try {
        state.fileLength = input.length();
        sameFile = input.identity() == output.identity();
    } catch (const FileError& error) {
        failed(console, readFailure, state.inName, error);
    }
    if (state.fileLength == 0) {
        console.writeText("No Data in Input File ");
        console.writeLine(state.inName);
        endProgram(0);
    }
    if (sameFile) fail(console, "Output File is the Input File ", state.outName);

    Matcher matcher(state.substitutions);
    OutputFileSink sink(output);
    // Deciding threads are worth a look when there is more than one block to decide, the table
    // has pairs (else there is nothing to decide) and the process may use two processors or more:
    // one for this thread, which reads, copies and writes, the others for them.
    const int processors = processorsUsable();
    const bool deciding = matcher.longest() > 0 &&
                          state.fileLength > static_cast<std::int64_t>(StreamTranslator::defaultBlockSize) &&
                          processors > 1;
    const std::size_t deciders =
        std::min(StreamTranslator::mostDeciders, static_cast<std::size_t>(std::max(processors - 1, 1)));
    StreamTranslator translator(matcher, sink, StreamTranslator::defaultBlockSize,
                                deciding ? StreamTranslator::Threads::asNeeded : StreamTranslator::Threads::one,
                                deciders);
    std::int64_t position = 1;
    for (;;) {
        if (const int number = SignalWatch::pending(); number != 0) {
            interrupted(console, output, state.outName, number);
        }
        std::span<unsigned char> space = translator.space();
        std::size_t n = 0;
        try {
            n = input.readAt(position, space);
        } catch (const FileError& error) {
            failed(console, readFailure, state.inName, error);
        }
        position += static_cast<std::int64_t>(n);
        try {
            translator.commit(n);
        } catch (const FileError& error) {
            writeFailed(console, output, state.outName, error);
        }
        // readAt fills the block unless the input has ended.
        if (n < space.size()) break;
    }
    try {
        translator.finish();
        output.cutAfterWritten();
    } catch (const FileError& error) {
        writeFailed(console, output, state.outName, error);
    }
    endProgram(0);
}
