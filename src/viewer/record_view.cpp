// The record view's keys and drawing: the paging rules of the hex page counted in records, the
// two formats, the decoding toggles, finding bytes with the match's record on top, and the
// records leaving the program: on paper (F, R) and as a CSV file (C).
#include "viewer/record_view.h"

#include <algorithm>
#include <cassert>
#include <cerrno>

#include "console/console.h"
#include "console/screen.h"
#include "state/ascii_case.h"
#include "state/files.h"
#include "state/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/find.h"
#include "viewer/key_summary.h"
#include "viewer/csv_writer.h"
#include "viewer/progress_row.h"
#include "viewer/prompt_rows.h"
#include "viewer/range_prompt.h"
#include "viewer/record_listing.h"
#include "viewer/step_runner.h"

namespace {

// Runs the record view between keys and screen. handleKey changes the position, scroll or options
// and answers with an Outcome; draw then reads the bytes of the records from top_ on and has
// RecordTable or SingleRecord make the rows. Searches pass through landed, which moves top_ to the
// match and sets markPending_, and the next drawing highlights the match and clears the flag.
// shownTop_ holds the last top record drawn to the end, so that a drawing given up can be undone.
constexpr int headerRow = 2;
constexpr int firstRecordRow = 4;

}  // namespace

// span_ is built from format_.recordSize(), so the class must declare format_ before span_:
// members are initialised in order of declaration, not of this list.
RecordView::RecordView(const RunState& state, ViewerState& view, Console& console, StepRunner& steps, Finder& finder)
    : state_(state),
      view_(view),
      console_(console),
      steps_(steps),
      finder_(finder),
      format_(state.recordLayout),
      span_{format_.recordSize(), state.fileLength},
      values_(state, console, steps, format_, finder) {
    // A record size of 0 would make the remainders taken in drawTable and drawSingle divide by
    // zero.
    assert(span_.size > 0 && state.fileLength > 0);
    makeCells();
}

// Both objects copy options_ and derive widths or line counts from it, so each change of options_
// must be followed by this call.
void RecordView::makeCells() {
    table_.emplace(format_, span_.count(), options_);
    fields_.emplace(format_, options_);
}

void RecordView::open(std::int64_t position) {
    single_ = false;
    top_ = span_.recordAt(position);
    // Forgets the earlier drawing, so that giving up the first one after opening does not go back
    // to an old position.
    shownTop_.reset();
    firstLine_ = 0;
}

void RecordView::drawingGivenUp() {
    // Without a finished drawing since open(), top_ stays as it is.
    if (shownTop_) top_ = *shownTop_;
}

void RecordView::draw() {
    const std::int64_t shown = single_ ? 1 : std::min<std::int64_t>(tablePage.rows, span_.count() - top_ + 1);
    const std::int64_t first = span_.start(top_);
    // Cuts the read at the end of the file: with records of 100 bytes and a file of 1050, record
    // 11 starts at byte 1001 and min(100, 1050 - 1001 + 1) reads 50.
    const std::int64_t count = std::min(shown * span_.size, state_.fileLength - first + 1);
    bytes_.resize(static_cast<std::size_t>(count));
    readInputBytes(*state_.files.input, first, bytes_);
    if (single_) {
        drawSingle(bytes_);
    } else {
        drawTable(bytes_);
    }
    // Set last, so an exception while reading or drawing leaves the previous value for
    // drawingGivenUp.
    shownTop_ = top_;
}

void RecordView::drawTable(std::span<const unsigned char> bytes) {
    const std::int64_t count = span_.count();
    const std::int64_t last = std::min(count, top_ + tablePage.rows - 1);
    std::optional<int> marked;
    if (markPending_ && lastMatch_ && span_.recordAt(*lastMatch_) == top_) {
        // Positions count from 1 and offsets from 0: with records of 100 bytes, a match at byte
        // 1051 is offset 50 of record 11.
        marked = format_.fieldAt(static_cast<int>((*lastMatch_ - 1) % span_.size));
        // Scrolls before any row is made, so that heading, records and highlight agree on the
        // first field.
        firstField_ = table_->firstShowing(firstField_, *marked);
    }
    rows_.resize(tablePage.rows);
    for (int i = 0; i < tablePage.rows; ++i) {
        const std::int64_t record = top_ + i;
        std::string& row = rows_[static_cast<std::size_t>(i)];
        // Rows past the last record are blank. Leaving here also keeps at within bytes, so the
        // subtraction below cannot wrap round.
        if (record > last) {
            row.assign(Screen::columns, ' ');
            continue;
        }
        const auto at = static_cast<std::size_t>(i * span_.size);
        const auto length = std::min(static_cast<std::size_t>(span_.size), bytes.size() - at);
        table_->recordRow(row, record, bytes.subspan(at, length), firstField_);
    }
    writeRows(tableHeaderRow(top_, last, count, options_), table_->headingRow(firstField_), rows_);
    if (marked) {
        const auto [from, to] = table_->cellColumns(firstField_, *marked);
        // Comes after writeRows, which clears the window. The match's record is the top one, hence
        // the first record row.
        console_.highlightCells(firstRecordRow, from, to);
    }
    markPending_ = false;
}

void RecordView::drawSingle(std::span<const unsigned char> bytes) {
    std::optional<int> markedLine;
    if (markPending_ && lastMatch_ && span_.recordAt(*lastMatch_) == top_) {
        // Marks the first line of the field, even when the matching bytes stand on a later line of
        // a wrapped value.
        markedLine = fields_->firstLineOf(format_.fieldAt(static_cast<int>((*lastMatch_ - 1) % span_.size)));
        if (*markedLine < firstLine_ || *markedLine >= firstLine_ + fieldRows) firstLine_ = *markedLine;
    }
    firstLine_ = std::clamp(firstLine_, 0, std::max(0, fields_->lineCount() - fieldRows));
    fields_->lines(bytes, firstLine_, fieldRows, rows_, fieldOfLine_);
    // lines() returns only the lines that exist; the empty strings added here fill the rest of the
    // page.
    rows_.resize(fieldRows);
    const std::int64_t first = span_.start(top_);
    writeRows(singleHeaderRow(top_, span_.count(), first, first + static_cast<std::int64_t>(bytes.size()) - 1, options_),
              SingleRecord::headingRow(), rows_);
    if (markedLine) {
        console_.highlightCells(firstRecordRow + *markedLine - firstLine_, SingleRecord::valueColumn,
                                Screen::columns - 1);
    }
    markPending_ = false;
}

// Rows 2 to 23 on rows cleared first, each without its trailing blanks: what the screen shows,
// and no more for the transcript.
void RecordView::writeRows(const std::string& header, const std::string& headings, const std::vector<std::string>& rows) {
    console_.clearWindow();
    const auto line = [&](const std::string& row) {
        const std::size_t end = row.find_last_not_of(' ');
        console_.writeLine(std::string_view(row).substr(0, end == std::string::npos ? 0 : end + 1));
    };
    line(header);
    line(headings);
    for (const std::string& row : rows) line(row);
}

// Empty unless the last record is partial and on screen, as the only record shown or within the
// table's page.
std::string RecordView::standingNote() const {
    const std::int64_t count = span_.count();
    if (!span_.partial(count)) return {};
    const bool onScreen = single_ ? top_ == count : top_ + tablePage.rows - 1 >= count;
    if (!onScreen) return {};
    return "Record " + Console::formatNumber(count) + "has " + Console::formatNumber(span_.bytesOf(count)) + "of " +
           Console::formatNumber(span_.size) + "bytes";
}

RecordView::Outcome RecordView::handleKey(Key key) {
    if (key == Key::extended(scan::f1)) {
        showNotice(console_, recordKeySummaryRow24, recordKeySummaryRow25);
        return Outcome::notice;
    }
    if (key.isExtended()) {
        // Up and Down scroll lines in the single format only; in the table they go on to the
        // paging below, as Left and Right do in the single format.
        if (single_ && (key.scanCode == scan::up || key.scanCode == scan::down)) {
            const int moved = std::clamp(firstLine_ + (key.scanCode == scan::down ? 1 : -1), 0,
                                         std::max(0, fields_->lineCount() - fieldRows));
            if (moved == firstLine_) return Outcome::ignored;
            firstLine_ = moved;
            return Outcome::redraw;
        }
        if (!single_ && (key.scanCode == scan::left || key.scanCode == scan::right)) {
            const bool right = key.scanCode == scan::right;
            // Right stops once the last field is in view, not when it is the first one shown.
            if (right ? firstField_ + table_->shownFrom(firstField_) >= format_.fieldCount() : firstField_ == 0) {
                return Outcome::ignored;
            }
            firstField_ += right ? 1 : -1;
            return Outcome::redraw;
        }
        const auto moved = pageStartAfterKey(page(), key.scanCode, top_, span_.count());
        if (!moved || *moved == top_) return Outcome::ignored;
        top_ = *moved;
        firstLine_ = 0;
        return Outcome::redraw;
    }
    switch (upperCased(key.code)) {
    case 'D': return Outcome::leave;
    case 'T':
        single_ = !single_;
        firstLine_ = 0;
        return Outcome::redraw;
    case 'M':
        options_.mbf = !options_.mbf;
        // firstLine_ is kept here, unlike for X; drawSingle clamps it to the new line count.
        makeCells();
        return Outcome::redraw;
    case 'X':
        options_.rawHex = !options_.rawHex;
        makeCells();
        firstLine_ = 0;
        return Outcome::redraw;
    case 'G':
        jump();
        return Outcome::redraw;
    case 'F':
        printRecords(state_, view_, console_, steps_, format_, options_, 1, span_.count());
        return Outcome::ignored;
    case 'R':
        printAskedRange();
        return Outcome::ignored;
    case 'C': return writeCsv();
    case '/': return find(SearchDirection::forward);
    case '?': return find(SearchDirection::backward);
    case 'V': return landed(values_.ask(top_, options_.mbf));
    // Repeats the value search while values_ has one to repeat, otherwise the byte search; nullopt
    // tells find to repeat instead of asking.
    case 'N': return values_.lastSearch() ? landed(values_.repeat(top_, options_.mbf)) : find(std::nullopt);
    default: return Outcome::ignored;
    }
}

void RecordView::jump() {
    inPromptWindow(console_, [&] {
        const std::int64_t record =
            steps_.run("asking for a record", [&] { return console_.promptLong("Enter Record Number >"); });
        // Reached only when the prompt has returned, so an exception from it leaves the view where
        // it was.
        top_ = pageStartForJump(page(), record, span_.count());
        firstLine_ = 0;
    });
}

void RecordView::printAskedRange() {
    std::pair<std::int64_t, std::int64_t> range;
    inPromptWindow(console_, [&] { range = askRange(console_, steps_, "Record", span_.count()); });
    // printRecords needs 1 <= first <= last <= the record count, so askRange has to deliver a
    // range within those bounds.
    printRecords(state_, view_, console_, steps_, format_, options_, range.first, range.second);
}

RecordView::Outcome RecordView::writeCsv() {
    std::string name;
    inPromptWindow(console_, [&] {
        name = steps_.run("asking for a file name", [&] { return console_.promptEdited("Enter CSV File Name >"); });
    });
    const std::size_t first = name.find_first_not_of(' ');
    // An empty or all-blank name ends the command before any file is made.
    if (first == std::string::npos) return Outcome::ignored;
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    // Both separators name directories, as everywhere in the program.
    std::string path = name;
    // Only the path to open is changed; the messages use name as it was typed.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::optional<OutputFile> file;
    try {
        // An existing file is reported as "File Exists" and not written to.
        file = OutputFile::createNew(path);
    } catch (const FileError& error) {
        if (error.error() == EEXIST) {
            showNotice(console_, "File Exists");
        } else {
            showNotice(console_, "Unable to Open CSV File " + name, name + ": " + error.what());
            console_.reportAfterRestore("trelvix: " + name + ": " + error.what());
        }
        return Outcome::notice;
    }
    const std::int64_t count = span_.count();
    useWindow(console_, promptWindow);
    ProgressRow progress(console_, steps_, "Writing...");
    bool stopped = false;
    std::int64_t written = 0;
    try {
        written = exportCsv(
            format_, options_, state_.fileLength,
            [&](std::int64_t position, std::span<unsigned char> bytes) {
                steps_.run("reading the input file", [&] { readInputBytes(*state_.files.input, position, bytes); });
            },
            [&](std::string_view text) {
                file->write(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
            },
            [&](std::int64_t done) {
                // Kept up to date outside exportCsv, because its return value is lost when
                // StepAbandoned ends the export; the notice then shows the last count reported.
                written = done;
                // Multiplies before dividing, as done / count would be 0 until the end: 50 of 200
                // records gives 25. count is at least 1 because the file is not empty.
                stopped = progress.stopRequested(static_cast<int>(done * 100 / count));
                return !stopped;
            });
    } catch (const FileError& error) {
        showNotice(console_, "Unable to Write CSV File " + name, name + ": " + error.what());
        console_.reportAfterRestore("trelvix: " + name + ": " + error.what());
        return Outcome::notice;
    } catch (const StepAbandoned&) {
        // An abandoned step ends like a requested stop, with the count of records written so far.
        stopped = true;
    }
    if (stopped) {
        showNotice(console_, "CSV File Incomplete " + name,
                   "Records = " + Console::formatNumber(written) + "of" + Console::formatNumber(count));
    } else {
        showNotice(console_, "CSV File Written " + name, "Records = " + Console::formatNumber(written));
    }
    return Outcome::notice;
}

RecordView::Outcome RecordView::find(std::optional<SearchDirection> direction) {
    const std::int64_t topFirst = span_.start(top_);
    FindResult result;
    if (direction) {
        result = finder_.ask(*direction, topFirst);
    } else {
        // From the last match while its record is on top, so that N steps from match to match;
        // from the top record otherwise.
        const bool fromMatch = lastMatch_ && span_.recordAt(*lastMatch_) == top_;
        const bool forward = finder_.lastDirection().value_or(SearchDirection::forward) == SearchDirection::forward;
        // The search goes on beyond the position given, so a forward one starts a byte early to
        // include the top record's first byte: with records of 100 bytes and record 3 on top,
        // forward passes 200 and backward 201.
        result = finder_.repeat(fromMatch ? *lastMatch_ : forward ? topFirst - 1 : topFirst);
    }
    return landed(result);
}

RecordView::Outcome RecordView::landed(FindResult result) {
    switch (result.outcome) {
    case FindOutcome::found:
        lastMatch_ = result.match;
        markPending_ = true;
        // The match's own record goes on top, whatever the page boundaries, because the drawing
        // marks a match only in the top record.
        top_ = span_.recordAt(result.match);
        firstLine_ = 0;
        return Outcome::redraw;
    case FindOutcome::notFound: return Outcome::notice;
    case FindOutcome::cancelled: return Outcome::ignored;
    }
    return Outcome::ignored;
}
