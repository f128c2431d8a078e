// The console operations over the screen model, the display and the printer channel: the
// item rule for written text, replies edited on the screen and read by their kind, keys with
// the end of the program on Ctrl+Break, and the printer's line layout.
#include "console/console.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cassert>
#include <cstring>
#include <string>

#include "console/display.h"
#include "console/line_editor.h"
#include "console/printer_channel.h"
#include "console/printer_layout.h"
#include "console/program_end.h"
#include "console/reply.h"

Console::Console(Display& display, PrinterChannel& printer) : display_(display), printer_(printer) {}

void Console::writeText(std::string_view text) {
    int left = Screen::columns - screen_.cursorColumn() + 1;
    if (static_cast<int>(text.size()) > left && screen_.cursorColumn() != 1) {
        lineEnd();
    }
    writeCharacters(text);
}

void Console::writeCharacters(std::string_view text) {
    for (unsigned char c : text) {
        // The character rule's pending line end is a line end of the transcript too.
        if (screen_.cursorColumn() > Screen::columns) display_.transcribeLineEnd();
        screen_.putChar(c);
        display_.transcribeChar(c);
    }
}

void Console::writeLine(std::string_view text) {
    writeText(text);
    lineEnd();
}

std::string Console::formatNumber(std::int64_t value) {
    char text[24];  // sign, 19 digits, blank
    char* const end = text + sizeof text;
    char* first = end;
    *--first = ' ';
    // Work on the negative side so the smallest value needs no special case.
    std::int64_t n = value < 0 ? value : -value;
    do {
        *--first = static_cast<char>('0' - n % 10);
        n /= 10;
    } while (n != 0);
    *--first = value < 0 ? '-' : ' ';
    return std::string(first, end);
}

void Console::writeNumber(std::int64_t value) { writeText(formatNumber(value)); }

void Console::setCursor(std::optional<int> row, std::optional<int> column, std::optional<bool> visible) {
    // Column 81 is only ever reached by writing, never asked for.
    assert(!column || (*column >= 1 && *column <= Screen::columns));
    assert(!row || (*row >= screen_.windowTop() && *row <= screen_.windowBottom()) ||
           *row == Screen::rows);
    if (row || column) screen_.moveCursor(row.value_or(screen_.cursorRow()), column.value_or(screen_.cursorColumn()));
    if (visible) screen_.setCursorVisible(*visible);
}

void Console::setScrollWindow(int top, int bottom) { screen_.setWindow(top, bottom); }
void Console::resetScrollWindow() { screen_.setWindow(1, Screen::rows); }
void Console::clearWindow() { screen_.clearWindow(); }
void Console::highlightCells(int row, int firstColumn, int lastColumn) {
    screen_.highlight(row, firstColumn, lastColumn);
}

namespace {

// The length of the longest common beginning of the two texts: most often all of the shorter
// (a key typed at the end, or one that only moves the cursor), else found by halves.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
    std::size_t known = 0;  // a and b agree before it
    std::size_t most = std::min(a.size(), b.size());
    if (std::memcmp(a.data(), b.data(), most) == 0) return most;
    while (known < most) {
        const std::size_t half = known + (most - known + 1) / 2;
        if (std::memcmp(a.data() + known, b.data() + known, half - known) == 0) {
            known = half;
        } else {
            most = half - 1;
        }
    }
    return known;
}

// Where a reply being edited is drawn: the cells that follow the prompt, wrapping past column
// 80 and scrolling the window like any output. The anchor is the cell the prompt left the
// cursor in (column 81 when the prompt filled its row); it moves up with every scroll and may
// leave the window when a long reply scrolls its start away.
class ReplyArea {
public:
    explicit ReplyArea(Screen& screen)
        : screen_(screen), anchorRow_(screen.cursorRow()), anchorColumn_(screen.cursorColumn()) {}

    // Draws the text, blanks what is left of a longer earlier text and puts the cursor at the
    // edit position. Only the cells whose character changes are drawn again, so that a key
    // typed at the end draws one cell instead of the whole reply.
    void show(const std::string& text, std::size_t position) {
        if (anchorRow_ > screen_.windowBottom()) {
            showOnOwnRow(text);
        } else {
            // In the window each character has a cell of its own, which holds what was drawn
            // there last: scrolling moves it along with the anchor, and nothing else writes to
            // the screen while a reply is edited.
            for (std::size_t i = text.size(); i < drawn_.size(); ++i) draw(i, ' ');
            const std::size_t same = commonPrefix(text, drawn_);
            for (std::size_t i = same; i < text.size(); ++i) {
                if (i >= drawn_.size() || drawn_[i] != text[i]) draw(i, static_cast<unsigned char>(text[i]));
            }
            drawn_.replace(same, std::string::npos, text, same);
        }
        // At the end of a text whose last character filled column 80 the cursor waits in
        // column 81, as after any output, so that Enter does not leave an empty row.
        const std::size_t offset = offsetOf(position);
        const bool pending = position == text.size() && offset > 0 && offset % Screen::columns == 0;
        const auto cell = cellAt(pending ? offset - 1 : offset);
        if (!cell) {
            screen_.moveCursor(screen_.windowTop(), 1);
        } else {
            screen_.moveCursor(cell->row, pending ? Screen::columns + 1 : cell->column);
        }
    }

private:
    struct Cell {
        int row;
        int column;
    };

    // On row 25 below the window a long reply overwrites its own row: characters 80 apart share
    // a cell, where the last one of the text wins, and a cell that only a blank of a longer
    // earlier text reaches becomes blank. Of those cells, the ones that do not already show
    // their character unmarked are written.
    void showOnOwnRow(const std::string& text) {
        constexpr std::size_t columns = Screen::columns;
        std::array<int, columns> wanted;
        wanted.fill(-1);  // left as it is
        const auto cellOf = [this](std::size_t index) { return offsetOf(index) % columns; };
        // A blank 80 or more characters on is either another blank's cell or one the text covers.
        for (std::size_t i = text.size(); i < std::min(drawn_.size(), columns); ++i) wanted[cellOf(i)] = ' ';
        for (std::size_t i = text.size() > columns ? text.size() - columns : 0; i < text.size(); ++i)
            wanted[cellOf(i)] = static_cast<unsigned char>(text[i]);
        const std::bitset<columns> marked = screen_.rowHighlights(anchorRow_);
        for (std::size_t k = 0; k < columns; ++k) {
            const int column = static_cast<int>(k) + 1;
            if (wanted[k] < 0 || (screen_.cell(anchorRow_, column) == wanted[k] && !marked[k])) continue;
            screen_.moveCursor(anchorRow_, column);
            screen_.putChar(static_cast<unsigned char>(wanted[k]));
        }
        drawn_ = text;
    }

    void draw(std::size_t index, unsigned char c) {
        if (const auto cell = cellAt(offsetOf(index))) {
            screen_.moveCursor(cell->row, cell->column);
            screen_.putChar(c);
        }
    }

    std::size_t offsetOf(std::size_t index) const { return static_cast<std::size_t>(anchorColumn_ - 1) + index; }

    // The cell of a character of the reply, scrolling the window when it lies below it; nothing
    // when it has been scrolled out of the window.
    std::optional<Cell> cellAt(std::size_t offset) {
        const int column = static_cast<int>(offset % Screen::columns) + 1;
        // Row 25 below the window cannot scroll: a line end there stays on the row.
        if (anchorRow_ > screen_.windowBottom()) return Cell{anchorRow_, column};
        int row = anchorRow_ + static_cast<int>(offset / Screen::columns);
        while (row > screen_.windowBottom()) {
            screen_.moveCursor(screen_.windowBottom(), 1);
            screen_.lineEnd();
            --anchorRow_;
            --row;
        }
        if (row < screen_.windowTop()) return std::nullopt;
        return Cell{row, column};
    }

    Screen& screen_;
    int anchorRow_;
    int anchorColumn_;
    std::string drawn_;  // the text as drawn last
};

}  // namespace

void Console::lineEnd() {
    screen_.lineEnd();
    display_.transcribeLineEnd();
}

std::string Console::editReply(std::string_view prompt) {
    // The prompt goes at the cursor without the item rule's line end, so a reply may follow it
    // on a row that it nearly fills.
    writeCharacters(prompt);
    const bool visible = screen_.cursorVisible();
    screen_.setCursorVisible(true);
    LineEditor editor;
    ReplyArea area(screen_);
    area.show(editor.text(), editor.position());
    for (;;) {
        switch (editor.apply(display_.waitKey(screen_))) {
        case LineEditor::Outcome::proceed:
            area.show(editor.text(), editor.position());
            screen_.setInsertCursor(editor.insertMode());
            break;
        case LineEditor::Outcome::beep:
            display_.beep();
            break;
        case LineEditor::Outcome::enter:
            // The line end goes from the row of the edit position; the transcript gets the reply
            // as edited on one line, whatever its wrapping on the screen.
            screen_.lineEnd();
            screen_.setInsertCursor(false);
            screen_.setCursorVisible(visible);
            for (unsigned char c : editor.text()) display_.transcribeChar(c);
            display_.transcribeLineEnd();
            return editor.text();
        case LineEditor::Outcome::breakOff:
            // "*Break*" follows what had been typed, on the screen and in the transcript, so
            // that a reply left in the middle is not overwritten.
            area.show(editor.text(), editor.text().size());
            for (unsigned char c : editor.text()) display_.transcribeChar(c);
            screen_.setInsertCursor(false);
            screen_.setCursorVisible(visible);
            breakOff();
        }
    }
}

void Console::redoFromStart(bool overflow) {
    writeLine();
    if (overflow) writeLine("Overflow");
    writeLine("Redo from start");
}

void Console::breakOff() {
    writeLine("*Break*");
    endProgram(breakStatus);
}

void Console::reportAfterRestore(std::string line) {
    if (std::find(reports_.begin(), reports_.end(), line) != reports_.end()) return;
    reports_.push_back(std::move(line));
}

Key Console::checkBreak(Key key) {
    if (key.isCtrlBreak()) breakOff();
    return key;
}

std::string Console::promptLine(std::string_view prompt) {
    for (;;) {
        if (auto text = readTextReply(editReply(prompt))) return *text;
        redoFromStart(false);
    }
}

std::string Console::promptEdited(std::string_view prompt) { return editReply(prompt); }

std::int64_t Console::promptNumber(std::string_view prompt, NumberWidth width) {
    for (;;) {
        const NumberReply reply = readNumberReply(editReply(prompt), width);
        if (reply.status == NumberReply::Status::accepted) return reply.value;
        redoFromStart(reply.status == NumberReply::Status::overflow);
    }
}

// Overflow: a decimal value outside -32768..32767, or &H/&O digits beyond 16 bits (&H8000 to
// &HFFFF are the negative values in two's complement).
int Console::promptInteger(std::string_view prompt) {
    return static_cast<int>(promptNumber(prompt, NumberWidth::bits16));
}

// Byte positions are 64-bit here, so the reply is too: overflow is a decimal value outside the
// signed 64-bit range, or &H/&O digits beyond 64 bits.
std::int64_t Console::promptLong(std::string_view prompt) { return promptNumber(prompt, NumberWidth::bits64); }

// The end of the input reaches here as Ctrl+Break, so a script that runs out of keys ends.
Key Console::readKey() { return checkBreak(display_.waitKey(screen_)); }
// Called once per printed line. No key returns at once: a key taken apart and put back together
// byte by byte costs a stalled load on every call.
std::optional<Key> Console::pollKey() {
    const std::optional<Key> key = display_.pollKey(screen_);
    if (!key) return std::nullopt;
    if (key->isCtrlBreak()) breakOff();
    return key;
}
bool Console::escapeDuringRetry(int milliseconds) { return display_.takeEscape(screen_, milliseconds); }
bool Console::scripted() const { return display_.scripted(); }
bool Console::keysMayCome() const { return display_.keysMayCome(); }

// Taking bytes never fails: failures come from delivering them, which can be repeated.
void Console::sendToPrinter(const PrinterLayout& out) {
    printer_.send(out.bytes);
    printerColumn_ = out.column;
    printerTaken_ += out.bytes.size();
}

namespace {
bool allPrintable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 32; });
}
}  // namespace

// Printable text that fits before the line's last column is laid out as itself: it is sent
// as it is, without the layout's copy (a listing's block headers).
void Console::printerWriteText(std::string_view text) {
    if (!text.empty() && printerLineFits(printerWidth_, printerColumn_, text.size()) && allPrintable(text)) {
        printer_.send(text);
        printerTaken_ += text.size();
        if (printerColumn_ < printerColumnCeiling) {
            printerColumn_ = static_cast<int>(std::min<long long>(
                printerColumnCeiling, static_cast<long long>(printerColumn_) + static_cast<long long>(text.size())));
        }
        return;
    }
    sendToPrinter(layoutPrinterText(printerWidth_, printerColumn_, text));
}

void Console::printerWriteLine(std::string_view text) {
    sendToPrinter(layoutPrinterLine(printerWidth_, printerColumn_, text));
}

char* Console::reservePrinterLine(std::size_t length) {
    if (!printerLineFits(printerWidth_, printerColumn_, length)) return nullptr;
    return printer_.reserve(length + 2);
}

void Console::commitPrinterLine(char* place, std::size_t length) {
    assert(std::all_of(place, place + length, [](char c) { return static_cast<unsigned char>(c) >= 32; }));
    place[length] = '\r';
    place[length + 1] = '\n';
    printer_.commit(length + 2);
    printerTaken_ += length + 2;
    printerColumn_ = 0;
}

namespace {
// The longest wait before the printer is asked again, for a printer or a command whose progress
// no descriptor tells.
constexpr int printerWaitMilliseconds = 100;
}  // namespace

bool Console::printerDeliver(PrinterGoal goal) {
    // A regular file gets large writes: most lines need no call of the channel at all.
    if (goal == PrinterGoal::keepUp && printerKeepsUp()) return true;
    printerTaken_ = 0;
    printerBacklog_ = 0;  // asked again once the channel has had its say
    std::vector<pollfd> fds;
    for (;;) {
        const std::size_t pendingBefore = printer_.pending();
        bool done = false;
        try {
            done = printer_.deliver(goal);
        } catch (const PrinterError&) {
            printerIdleSince_.reset();
            takePrinterReports();
            throw;
        }
        if (done || printer_.pending() < pendingBefore) printerIdleSince_.reset();
        if (done) printerBacklog_ = printer_.keepUpBacklog();
        // A printer that keeps up in the middle of a listing has nothing to report.
        if (done && goal == PrinterGoal::keepUp) return true;
        takePrinterReports();
        if (done) return true;
        checkPrinterStall();
        fds.clear();
        printer_.waitSet(fds);
        if (display_.waitKeyOrReady(screen_, fds, printerWaitMilliseconds)) return false;
    }
}

void Console::checkPrinterStall() {
    const auto now = std::chrono::steady_clock::now();
    if (!printerIdleSince_) {
        printerIdleSince_ = now;
        return;
    }
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - *printerIdleSince_);
    const bool scriptedRun = scripted();
    if (idle < (scriptedRun ? printerPatience_ : printerStallNotice)) return;
    const std::string seconds = std::to_string(std::max<long long>(1, (idle.count() + 500) / 1000)) + " s";
    const std::string what = printer_.pending() == 0 ? "has not ended " + seconds + " after its listing"
                                                     : "has taken nothing for " + seconds;
    throw PrinterError(printer_.label() + ": " + what,
                       scriptedRun ? PrinterError::Kind::listingLost : PrinterError::Kind::notReady);
}

void Console::printerAbandon() {
    printer_.abandonListing();
    printerIdleSince_.reset();
    printerTaken_ = 0;
    takePrinterReports();
}

void Console::printerRefuses(const RefusedFile& file) { printer_.refuse(file); }

void Console::takePrinterReports() {
    for (std::string& line : printer_.takeReports()) reportAfterRestore(std::move(line));
}

std::string Console::replaceNoticeRow(std::string_view text) {
    std::string was = screen_.rowText(Screen::rows);
    screen_.setRowText(Screen::rows, text);
    return was;
}

void Console::transcribeLine(std::string_view text) {
    for (unsigned char c : text) display_.transcribeChar(c);
    display_.transcribeLineEnd();
}

void Console::setPrinterWidth(int width) {
    assert(width >= 1 && width <= unlimitedPrinterWidth);
    printerWidth_ = width;
}
