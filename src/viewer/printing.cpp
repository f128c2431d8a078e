// printRange: the blocks of dump lines of a byte range, on the listing's paper.
#include "viewer/printing.h"

#include <algorithm>
#include <cassert>

#include "console/console.h"
#include "state/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/dump_line.h"
#include "viewer/paper.h"

namespace {

constexpr std::size_t readBlock = 64 * 1024;

// The dump lines of a range of the input file, fitted to the printer's width, under block
// headers naming their byte range.
class ByteBlocks : public ListingBlocks {
public:
    ByteBlocks(const InputFile& input, std::int64_t first, std::int64_t last, int width)
        : input_(input), linePos_(first), last_(last), width_(width), window_(readBlock) {}

    bool printBlock(Paper& paper, int lines) override {
        const int perLine = bytesPerLine(width_);
        const std::int64_t blockBytes = static_cast<std::int64_t>(lines - 2) * perLine;
        const std::int64_t remaining = last_ - linePos_ + 1;
        const std::int64_t blockLast = linePos_ + std::min(remaining, blockBytes) - 1;
        paper.printLine("");
        // Each label and each number is an item of its own: at a narrow width a number that
        // no longer fits goes to the next line without its label.
        paper.printText("Starting Byte = ");
        paper.printText(Console::formatNumber(linePos_));
        paper.printText("Ending Byte = ");
        paper.printText(Console::formatNumber(blockLast));
        paper.printLine("");
        for (int line = 0; line < lines - 2; ++line) {
            const std::int64_t last = lineLastFrom(linePos_, perLine, last_);
            // Most lines are held already: the step (and its retries) only for a read.
            if (!window_.holds(linePos_, last)) {
                paper.step("reading the input file", [&] { window_.load(input_, linePos_, last, last_); });
            }
            if (paper.stopped()) return true;
            printDumpLine(paper, last);
            linePos_ = last + 1;
            if (linePos_ > last_) return true;
        }
        return false;
    }

private:
    // The dump line of linePos..last, formatted straight into the printer channel's buffer
    // (a dump line is at most the width - 2 long and starts a line, so it always fits), so no
    // text is made for it.
    void printDumpLine(Paper& paper, std::int64_t last) {
        const auto bytes = window_.bytes().between(linePos_, last);
        const int width = width_;
        paper.printFilledLine(dumpLineLength(width), [&](char* out) {
            formatDumpLine(bytes, width, DumpMedium::paper, out);
        });
    }

    const InputFile& input_;
    std::int64_t linePos_;     // the next byte to print
    const std::int64_t last_;  // the last byte to print
    const int width_;          // the printer's, fixed for the listing
    ByteWindow window_;
};

}  // namespace

void printRange(const RunState& state, ViewerState& view, Console& console, StepRunner& steps, std::int64_t first,
                std::int64_t last) {
    assert(state.files.input && 1 <= first && first <= last && last <= state.fileLength);
    ByteBlocks blocks(*state.files.input, first, last, console.printerWidth());
    runListing(view, state.inName, console, steps, blocks);
}
