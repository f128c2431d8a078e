// printRange: the stop check, the exchange of the viewer's values for the listing's, sheets,
// blocks and dump lines, and the end of the listing. Every printer item is one step, so a
// printer that refuses a line is given the same line again.
#include "viewer/printing.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "console/ascii_case.h"
#include "console/console.h"
#include "startup/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/dump_line.h"
#include "viewer/step_runner.h"

namespace {

constexpr std::size_t readBlock = 64 * 1024;
constexpr std::string_view formFeed = "\f";

bool isStopKey(const std::optional<Key>& key) { return key && upperCased(key->code) == 'S'; }

// One listing, between the exchange of the values and their return: pageStart and fileLength
// hold the first and the last byte to print, lineWidth the printer's width.
class Listing {
public:
    Listing(RunState& state, Console& console, StepRunner& steps)
        : state_(state), console_(console), steps_(steps), window_(readBlock) {}

    // Sheets until the range is printed or S stops it. Throws StepAbandoned.
    void printSheets() {
        for (;;) {
            int linesLeft = state_.printerLength - 3;
            printLine("");
            printLine("Input File = " + state_.inName);
            for (;;) {
                if (printBlock()) return;
                linesLeft -= state_.pageSize;
                if (state_.pageSize > linesLeft) break;
            }
            printText(formFeed);
        }
    }

    void printText(std::string_view text) {
        steps_.run("printing", [&] { console_.printerWriteText(text); });
    }

private:
    void printLine(std::string_view text) {
        steps_.run("printing", [&] { console_.printerWriteLine(text); });
    }

    // The dump line of linePos..last, formatted straight into the printer channel's buffer
    // where the line fits (it always does from a width of 8 on), so no text is made for it.
    void printDumpLine(std::int64_t last) {
        state_.lineLast = last;
        const auto bytes = window_.bytes().between(state_.linePos, last);
        const int width = state_.lineWidth;
        steps_.run("printing", [&] {
            console_.printerWriteFilledLine(dumpLineLength(width), [&](char* out) {
                formatDumpLine(bytes, width, DumpMedium::paper, out);
            });
        });
    }

    // One block from linePos; true when the listing has ended.
    bool printBlock() {
        const int perLine = bytesPerLine(state_.lineWidth);
        const std::int64_t blockBytes = static_cast<std::int64_t>(state_.pageSize - 2) * perLine;
        const std::int64_t remaining = state_.fileLength - state_.linePos + 1;
        const std::int64_t blockLast = state_.linePos + std::min(remaining, blockBytes) - 1;
        printLine("");
        // Each label and each number is an item of its own: at a narrow width a number that
        // no longer fits goes to the next line without its label.
        printText("Starting Byte = ");
        printText(Console::formatNumber(state_.linePos));
        printText("Ending Byte = ");
        printText(Console::formatNumber(blockLast));
        printLine("");
        for (int line = 0; line < state_.pageSize - 2; ++line) {
            const std::int64_t last = lineLastFrom(state_.linePos, perLine, state_.fileLength);
            steps_.run("reading the input file", [&] {
                window_.load(*state_.files.input, state_.linePos, last, state_.fileLength);
            });
            if (isStopKey(steps_.run("reading the keyboard", [&] { return console_.pollKey(); }))) {
                printLine("Printing Aborted");
                return true;
            }
            printDumpLine(last);
            state_.linePos = state_.lineLast + 1;
            if (state_.linePos > state_.fileLength) return true;
        }
        return false;
    }

    RunState& state_;
    Console& console_;
    StepRunner& steps_;
    ByteWindow window_;
};

void exchangeListingValues(RunState& state) {
    std::swap(state.pageStart, state.printStart);
    std::swap(state.fileLength, state.printEnd);
    std::swap(state.lineWidth, state.printerWidth);
}

// After a step was given up the user has left the printer alone: one try, no repetitions.
template <typename Step>
void tryOnce(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

void printRange(RunState& state, Console& console, StepRunner& steps) {
    assert(state.files.input && 1 <= state.printStart && state.printStart <= state.printEnd &&
           state.printEnd <= state.fileLength);
    if (isStopKey(steps.run("reading the keyboard", [&] { return console.pollKey(); }))) return;
    console.setScrollWindow(24, 25);
    console.writeLine("Printing... (Press 'S' to Stop)");

    exchangeListingValues(state);
    state.pageSize = std::min(state.pageSize, state.printerLength);
    state.linePos = state.pageStart;
    state.printingActive = true;
    Listing listing(state, console, steps);
    bool givenUp = false;
    try {
        listing.printSheets();
        listing.printText(formFeed);
    } catch (const StepAbandoned&) {
        givenUp = true;
        tryOnce([&] { console.printerWriteText(formFeed); });
    }
    exchangeListingValues(state);
    console.clearWindow();
    console.setScrollWindow(2, 24);
    state.printingActive = false;

    if (givenUp) {
        tryOnce([&] { console.printerFlush(); });
        return;
    }
    try {
        steps.run("printing", [&] { console.printerFlush(); });
    } catch (const StepAbandoned&) {
        // The listing is over either way; the viewer waits for the next key.
    }
}
