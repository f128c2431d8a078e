// The blocks of a record listing: the records read a window at a time, each printed as a table
// row or as single-format lines, the stop key looked at before every line.
#include "viewer/record_listing.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "state/record_span.h"
#include "state/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/paper.h"
#include "viewer/record_screen.h"

namespace {

constexpr std::size_t readBlock = 64 * 1024;

// The note of a partial record, as row 24 of the record view says it.
std::string partialNote(const RecordSpan& span, std::int64_t record) {
    return "Record " + Console::formatNumber(record) + "has " + Console::formatNumber(span.bytesOf(record)) + "of " +
           Console::formatNumber(span.size) + "bytes";
}

class RecordBlocks : public ListingBlocks {
public:
    RecordBlocks(const RunState& state, const RecordFormat& format, FieldTextOptions options, std::int64_t first,
                 std::int64_t last, int width)
        : input_(*state.files.input),
          format_(format),
          span_{format.recordSize(), state.fileLength},
          table_(format, span_.count(), options, DumpMedium::paper),
          single_(format, options, DumpMedium::paper),
          options_(options),
          // A width of 255 is a printer without a limit.
          asTable_(width == 255 || table_.fullWidth() <= width),
          wide_(width == 255 || width >= Screen::columns - 1),
          next_(first),
          last_(last),
          window_(std::max<std::size_t>(readBlock, static_cast<std::size_t>(span_.size))),
          heading_(asTable_ ? table_.fullHeadingRow() : std::string()) {}

    bool printBlock(Paper& paper, int lines) override {
        // The empty line, the header and the heading line come first; the note of a partial
        // last record takes a line of the block too.
        int room = lines - 3;
        std::int64_t blockLast;
        if (asTable_) {
            blockLast = std::min(last_, next_ + room - 1);
            if (span_.partial(blockLast) && blockLast - next_ + 1 == room && blockLast > next_) --blockLast;
        } else {
            blockLast = next_;  // the header names the record the block begins with
        }
        paper.printLine("");
        paper.printText("Starting Record = ");
        paper.printText(Console::formatNumber(next_));
        paper.printText("Ending Record = ");
        paper.printText(Console::formatNumber(asTable_ ? blockLast : lastInBlock(room)));
        paper.printLine("");
        if (asTable_) {
            paper.printLine(heading_);
        } else {
            printSingleRow(paper, SingleRecord::headingRow());
        }
        return asTable_ ? printRows(paper, blockLast) : printLines(paper, room);
    }

private:
    static std::string trimmed(std::string row) {
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    // A single-format row: whole where the printer is wide enough, else its columns as items of
    // their own, so that the printer breaks the line between them and never inside a word.
    void printSingleRow(Paper& paper, const std::string& row) const {
        if (wide_) {
            paper.printLine(trimmed(row));
            return;
        }
        static constexpr std::size_t cuts[] = {0, 21, 34, 41, std::string::npos};
        for (std::size_t i = 0; i + 1 < std::size(cuts) && cuts[i] < row.size(); ++i) {
            std::string cell = trimmed(row.substr(cuts[i], cuts[i + 1] - cuts[i]));
            if (cell.find_first_not_of(' ') != std::string::npos) paper.printText(cell);
        }
        paper.printLine("");
    }

    // The bytes of a record, from the window.
    std::span<const unsigned char> recordBytes(Paper& paper, std::int64_t record) {
        const std::int64_t first = span_.start(record);
        const std::int64_t last = first + span_.bytesOf(record) - 1;
        const std::int64_t limit = span_.start(last_) + span_.bytesOf(last_) - 1;
        paper.step("reading the input file", [&] { window_.load(input_, first, last, limit); });
        return window_.bytes().between(first, last);
    }

    // Table rows of next_..blockLast; true when the listing has ended.
    bool printRows(Paper& paper, std::int64_t blockLast) {
        for (; next_ <= blockLast; ++next_) {
            const auto bytes = recordBytes(paper, next_);
            if (paper.stopped()) return true;
            // Every byte of the row is printable (paper shows control bytes as blanks): it is
            // written straight into the printer's buffer.
            paper.printSizedLine(static_cast<std::size_t>(table_.fullWidth()),
                                 [&](char* out) { return table_.writeFullRecordRow(out, next_, bytes); });
            if (span_.partial(next_)) paper.printLine(partialNote(span_, next_));
        }
        return next_ > last_;
    }

    // The last record whose lines begin in a block of `room` lines from where the listing is.
    std::int64_t lastInBlock(int room) const {
        std::int64_t record = next_;
        int used = lineInRecord_ == 0 ? 1 + single_.lineCount() : single_.lineCount() - (lineInRecord_ - 1);
        while (used < room && record < last_) {
            ++record;
            used += 1 + single_.lineCount();
        }
        return record;
    }

    // Single-format lines: each record's "Record =" line, then its field lines, `room` lines to a
    // block, a record going on into the next block where it does not fit; true when ended.
    bool printLines(Paper& paper, int room) {
        for (int line = 0; line < room; ++line) {
            const auto bytes = recordBytes(paper, next_);
            if (paper.stopped()) return true;
            if (lineInRecord_ == 0) {
                const std::int64_t first = span_.start(next_);
                const std::string header = singleHeaderRow(next_, span_.count(), first,
                                                           first + static_cast<std::int64_t>(bytes.size()) - 1, options_);
                if (wide_) {
                    paper.printLine(trimmed(header));
                } else {
                    // "Record =  k of  N", then each "... Byte =  n" an item of its own.
                    const std::size_t starting = header.find("  Starting");
                    const std::size_t ending = header.find(" Ending");
                    paper.printText(header.substr(0, starting));
                    paper.printText(header.substr(starting, ending - starting));
                    paper.printText(trimmed(header.substr(ending)));
                    paper.printLine("");
                }
            } else {
                single_.lines(bytes, lineInRecord_ - 1, 1, lines_, fields_);
                printSingleRow(paper, lines_.front());
            }
            if (++lineInRecord_ <= single_.lineCount()) continue;
            lineInRecord_ = 0;
            if (span_.partial(next_)) paper.printLine(partialNote(span_, next_));
            if (++next_ > last_) return true;
        }
        return false;
    }

    const InputFile& input_;
    const RecordFormat& format_;
    RecordSpan span_;
    RecordTable table_;
    SingleRecord single_;
    FieldTextOptions options_;
    const bool asTable_;
    const bool wide_;  // the single format's rows fit the printer
    std::int64_t next_;        // the next record to print
    const std::int64_t last_;  // the last record to print
    int lineInRecord_ = 0;     // single format: 0 for the record's "Record =" line, k for field line k
    ByteWindow window_;
    const std::string heading_;  // the table's heading line, the same in every block
    std::vector<std::string> lines_;
    std::vector<int> fields_;
};

}  // namespace

void printRecords(const RunState& state, ViewerState& view, Console& console, StepRunner& steps,
                  const RecordFormat& format, FieldTextOptions options, std::int64_t first, std::int64_t last) {
    assert((state.files.input && 1 <= first && first <= last &&
            last <= RecordSpan{format.recordSize(), state.fileLength}.count()));
    RecordBlocks blocks(state, format, options, first, last, console.printerWidth());
    runListing(view, state.inName, console, steps, blocks);
}
