// printRange: the stop check, sheets, blocks and dump lines, and the end of the listing. Every printer item is taken into the
// printer channel and then delivered in a step of its own, so a printer that refuses a line is
// given the same bytes again, and "Printing..." stays until the printer has taken them all.
#include "viewer/printing.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "state/ascii_case.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/printer_channel.h"
#include "state/run_state.h"
#include "viewer/viewer_state.h"
#include "viewer/byte_window.h"
#include "viewer/dump_line.h"
#include "viewer/prompt_rows.h"
#include "viewer/step_runner.h"

namespace {

constexpr std::size_t readBlock = 64 * 1024;
constexpr std::string_view formFeed = "\f";

bool isStopKey(const std::optional<Key>& key) { return key && upperCased(key->code) == 'S'; }

// One listing: the range of the input file it prints and the printer's width, both fixed for
// its length, and where it has got to (linePos).
class Listing {
public:
    Listing(const RunState& state, const ViewerState& view, Console& console, StepRunner& steps, std::int64_t first,
            std::int64_t last)
        : state_(state),
          view_(view),
          console_(console),
          steps_(steps),
          linePos_(first),
          last_(last),
          width_(console.printerWidth()),
          window_(readBlock) {}

    // A step of the listing: S as well as Escape gives it up.
    template <typename Step>
    decltype(auto) step(std::string_view what, Step&& action) {
        return steps_.run(what, std::forward<Step>(action), StepRunner::GiveUp::escapeOrStop);
    }

    // Sheets until the range is printed or S stops it. Throws StepAbandoned.
    void printSheets() {
        for (;;) {
            int linesLeft = view_.printerLength - 3;
            printLine("");
            printLine("Input File = " + state_.inName);
            for (;;) {
                if (printBlock()) return;
                linesLeft -= view_.pageSize;
                if (view_.pageSize > linesLeft) break;
            }
            printText(formFeed);
        }
    }

    void printText(std::string_view text) {
        console_.printerWriteText(text);
        keepUp();
    }

    // Waits until the printer has taken the last byte (a command: until it has ended well).
    // S or Escape meanwhile gives the listing up; other keys are dropped. Throws StepAbandoned.
    void finish() {
        while (!deliver(PrinterGoal::listingEnd)) {
            const auto key = step("reading the keyboard", [&] { return console_.pollKey(); });
            if (key && StepRunner::givesUp(*key, StepRunner::GiveUp::escapeOrStop)) {
                printerGivenUp_ = true;
                throw StepAbandoned{};
            }
        }
    }

    // True once a step of the printer was given up: the printer takes nothing more of this
    // listing. Another step given up (the input file) still lets the listing end on paper.
    bool printerGivenUp() const { return printerGivenUp_; }

private:
    void printLine(std::string_view text) {
        console_.printerWriteLine(text);
        keepUp();
    }

    // The printer is kept close behind: the next line is made only once it has taken this one
    // (or when a key is waiting, which the next dump line looks at). A printer that cannot be
    // opened is reported here, at the listing's first byte.
    void keepUp() {
        if (!console_.printerKeepsUp()) deliver(PrinterGoal::keepUp);
    }

    bool deliver(PrinterGoal goal) {
        try {
            return step("printer", [&] { return console_.printerDeliver(goal); });
        } catch (const StepAbandoned&) {
            printerGivenUp_ = true;
            throw;
        }
    }

    // The dump line of linePos..last, formatted straight into the printer channel's buffer
    // (a dump line is at most the width - 2 long and starts a line, so it always fits), so no
    // text is made for it.
    void printDumpLine(std::int64_t last) {
        const auto bytes = window_.bytes().between(linePos_, last);
        const int width = width_;
        console_.printerWriteFilledLine(dumpLineLength(width), [&](char* out) {
            formatDumpLine(bytes, width, DumpMedium::paper, out);
        });
        keepUp();
    }

    // One block from linePos; true when the listing has ended.
    bool printBlock() {
        const int perLine = bytesPerLine(width_);
        const std::int64_t blockBytes = static_cast<std::int64_t>(view_.pageSize - 2) * perLine;
        const std::int64_t remaining = last_ - linePos_ + 1;
        const std::int64_t blockLast = linePos_ + std::min(remaining, blockBytes) - 1;
        printLine("");
        // Each label and each number is an item of its own: at a narrow width a number that
        // no longer fits goes to the next line without its label.
        printText("Starting Byte = ");
        printText(Console::formatNumber(linePos_));
        printText("Ending Byte = ");
        printText(Console::formatNumber(blockLast));
        printLine("");
        for (int line = 0; line < view_.pageSize - 2; ++line) {
            const std::int64_t last = lineLastFrom(linePos_, perLine, last_);
            step("reading the input file", [&] { window_.load(*state_.files.input, linePos_, last, last_); });
            if (isStopKey(step("reading the keyboard", [&] { return console_.pollKey(); }))) {
                printLine("Printing Aborted");
                return true;
            }
            printDumpLine(last);
            linePos_ = last + 1;
            if (linePos_ > last_) return true;
        }
        return false;
    }

    const RunState& state_;
    const ViewerState& view_;
    Console& console_;
    StepRunner& steps_;
    std::int64_t linePos_;     // the next byte to print
    const std::int64_t last_;  // the last byte to print
    const int width_;  // the printer's width
    ByteWindow window_;
    bool printerGivenUp_ = false;
};

// A listing whose step was given up: when it was not the printer's, the lines already printed
// are ended with the form feed as a finished listing is; what the printer has not taken is
// dropped otherwise.
void endGivenUpListing(Listing& listing, Console& console) {
    if (!listing.printerGivenUp()) {
        try {
            listing.printText(formFeed);
            listing.finish();
            return;
        } catch (const StepAbandoned&) {
        }
    }
    console.printerAbandon();
}

}  // namespace

void printRange(const RunState& state, ViewerState& view, Console& console, StepRunner& steps, std::int64_t first,
                std::int64_t last) {
    assert(state.files.input && 1 <= first && first <= last && last <= state.fileLength);
    if (isStopKey(steps.run("reading the keyboard", [&] { return console.pollKey(); }))) return;
    useWindow(console, promptWindow);
    console.writeLine("Printing... (Press 'S' to Stop)");

    view.pageSize = std::min(view.pageSize, view.printerLength);
    Listing listing(state, view, console, steps, first, last);
    try {
        listing.printSheets();
        listing.printText(formFeed);
        listing.finish();
    } catch (const StepAbandoned&) {
        endGivenUpListing(listing, console);
    }
    console.clearWindow();
    useWindow(console, pageWindow);
}
