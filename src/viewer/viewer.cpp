// startViewer and the key loop: navigation with its clamps, the settings prompts, the ranges
// to print, finding, the key summary, the values at the page start, the record view and the
// end. Every step runs through the StepRunner; a step given up brings the loop back to waiting
// for a key.
#include "viewer/viewer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "state/ascii_case.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "state/run_state.h"
#include "viewer/find.h"
#include "viewer/key_summary.h"
#include "viewer/page.h"
#include "viewer/printing.h"
#include "viewer/record_screen.h"
#include "viewer/record_view.h"
#include "viewer/byte_window.h"
#include "viewer/prompt_rows.h"
#include "viewer/range_prompt.h"
#include "viewer/step_runner.h"
#include "viewer/viewer_state.h"

namespace {

class Viewer {
public:
    Viewer(RunState& state, ViewerState& view, Console& console, FindReplyReader readReply)
        : state_(state), view_(view), console_(console), steps_(console, state.inName),
          finder_(state, console, steps_, readReply) {}

    [[noreturn]] void keyLoop() {
        bool redrawWanted = true;
        for (;;) {
            try {
                if (redrawWanted) redraw();
                redrawWanted = false;
                showStandingNote();
                steps_.showLastingNotice();
                const Key key = steps_.run("waiting for a key", [&] { return console_.readKey(); });
                if (key == Key::character(code::ctrlC)) breakOff();
                steps_.clearLastingNotice();
                // A notice on rows 24 and 25 stays until the next key, which is then taken.
                if (noticeShown_) clearPromptRows(console_);
                noticeShown_ = false;
                redrawWanted = records_ ? handleRecordKey(key) : handleKey(key);
            } catch (const StepAbandoned&) {
                redrawWanted = false;
            }
        }
    }

private:
    // Draws the page (or the records), then discards the keys typed meanwhile.
    void redraw() {
        if (records_) {
            try {
                steps_.run("drawing the records", [&] { records_->draw(); });
            } catch (const StepAbandoned&) {
                records_->drawingGivenUp();
                throw;
            }
        } else {
            try {
                steps_.run("drawing the page",
                           [&] { drawPage(*state_.files.input, view_.pageStart, state_.fileLength, console_); });
            } catch (const StepAbandoned&) {
                // pageStart keeps naming the page on the screen.
                if (shownStart_) view_.pageStart = *shownStart_;
                throw;
            }
            shownStart_ = view_.pageStart;
            // The match found last is marked on its page once; a later drawing shows it plain.
            if (unmarkedMatch_ && *unmarkedMatch_ == view_.pageStart) {
                highlightPageBytes(console_, 0, static_cast<std::int64_t>(finder_.lastLength()));
            }
            unmarkedMatch_.reset();
        }
        steps_.run("reading the keyboard", [&] {
            while (console_.pollKey()) {
            }
        });
    }

    // The record view's note of a partial record on row 24 stays for as long as that record is
    // on the screen, under the notices of single keys.
    void showStandingNote() {
        if (noticeShown_) return;
        const std::string note = records_ ? records_->standingNote() : std::string();
        const auto shows = [&](const std::string& text) {
            std::string row = console_.screen().rowText(Screen::rows - 1);
            row.erase(row.find_last_not_of(' ') + 1);
            return !text.empty() && row == text;
        };
        if (note == standing_ && (note.empty() || shows(note))) return;
        if (shows(standing_)) clearPromptRows(console_);
        if (!note.empty()) showNotice(console_, note);
        standing_ = note;
    }

    // L, P and W: the printer's settings, for the listings of both views.
    void askPrinterSetting(unsigned char letter) {
        inPromptWindow(console_, [&] {
            switch (letter) {
            case 'L': view_.printerLength = askSetting("Enter Printer Length (20-255) >", 20, 255); break;
            case 'P': view_.pageSize = askSetting("Enter Page Size (10-255) >", 10, 255); break;
            default: {
                const int width = askSetting("Enter Printer Width (40-255) >", 40, 255);
                steps_.run("setting the printer width", [&] { console_.setPrinterWidth(width); });
            }
            }
        });
    }

    // The record view's keys; Q, L, P and W as on the page. True when the screen is to be drawn
    // again.
    bool handleRecordKey(Key key) {
        if (!key.isExtended()) {
            const unsigned char letter = upperCased(key.code);
            if (letter == 'Q') quit();
            if (letter == 'L' || letter == 'P' || letter == 'W') {
                askPrinterSetting(letter);
                return false;
            }
        }
        switch (records_->handleKey(key)) {
        case RecordView::Outcome::ignored: return false;
        case RecordView::Outcome::redraw: return true;
        case RecordView::Outcome::notice: noticeShown_ = true; return false;
        case RecordView::Outcome::leave:
            view_.pageStart = records_->topByte();
            records_.reset();
            shownStart_.reset();
            // The page rows overwrite only what a page leaves; the records' rows are wider.
            console_.clearWindow();
            return true;
        }
        return false;
    }

    // D: the record view at the record holding the page's first byte, when the definition file
    // has a RECORD section.
    bool openRecords() {
        const RecordLayout& layout = state_.recordLayout;
        if (!layout.declared) return false;
        if (RecordFormat(layout).recordSize() == 0) {
            showNotice(console_, "Record Size 0");
            noticeShown_ = true;
            return false;
        }
        records_.emplace(state_, view_, console_, steps_, finder_);
        records_->open(view_.pageStart);
        return true;
    }

    // I: the values of the bytes from the page's first on, as each number type reads them.
    void inspect() {
        std::array<unsigned char, 8> buffer{};
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(8, state_.fileLength - view_.pageStart + 1));
        const auto bytes = std::span(buffer).first(count);
        steps_.run("reading the input file", [&] { readInputBytes(*state_.files.input, view_.pageStart, bytes); });
        const auto [integers, floats] = inspectorRows(bytes);
        showNotice(console_, integers, floats);
        noticeShown_ = true;
    }

    [[noreturn]] void quit() {
        console_.resetScrollWindow();
        console_.clearWindow();
        // A listing lost to a failing printer is work not done.
        endProgram(steps_.listingLost() ? 1 : 0);
    }

    // Ctrl+C ends the program as it does at a prompt; the screen is left as Q leaves it.
    [[noreturn]] void breakOff() {
        console_.resetScrollWindow();
        console_.clearWindow();
        console_.breakOff();
    }

    // True when the page is to be drawn again.
    bool handleKey(Key key) {
        if (key == Key::extended(scan::f1)) {
            showKeySummary(console_);
            noticeShown_ = true;
            return false;
        }
        if (key.isExtended()) {
            const auto moved = pageStartAfterKey(hexPage, key.scanCode, view_.pageStart, state_.fileLength);
            if (!moved) return false;
            view_.pageStart = *moved;
            // A page whose drawing was given up counts as not shown.
            return !shownStart_ || *shownStart_ != view_.pageStart;
        }
        switch (upperCased(key.code)) {
        case 'F':
            printRange(state_, view_, console_, steps_, 1, state_.fileLength);
            return false;
        case 'G':
            jump();
            return true;
        case 'L':
        case 'P':
        case 'W':
            askPrinterSetting(upperCased(key.code));
            return false;
        case 'R':
            printAskedRange();
            return false;
        case '/': return afterFind(finder_.ask(SearchDirection::forward, view_.pageStart));
        case '?': return afterFind(finder_.ask(SearchDirection::backward, view_.pageStart));
        case 'N': return afterFind(finder_.repeat(view_.pageStart));
        case 'D': return openRecords();
        case 'I':
            inspect();
            return false;
        case 'Q': quit();
        default:
            return false;
        }
    }

    // True when the match is to be drawn, as the page start; "Not Found" is a notice.
    bool afterFind(FindResult result) {
        noticeShown_ = result.outcome == FindOutcome::notFound;
        if (result.outcome != FindOutcome::found) return false;
        view_.pageStart = pageStartForJump(hexPage, result.match, state_.fileLength);
        unmarkedMatch_ = view_.pageStart;
        return true;
    }

    void jump() {
        inPromptWindow(console_, [&] {
            const std::int64_t position =
                steps_.run("asking for a position", [&] { return console_.promptLong("Enter Record Start Byte >"); });
            view_.pageStart = pageStartForJump(hexPage, position, state_.fileLength);
        });
    }

    void printAskedRange() {
        std::pair<std::int64_t, std::int64_t> range;
        inPromptWindow(console_, [&] { range = askRange(console_, steps_, "Byte", state_.fileLength); });
        printRange(state_, view_, console_, steps_, range.first, range.second);
    }

    // Asks until the reply lies in low..high.
    int askSetting(std::string_view prompt, int low, int high) {
        for (;;) {
            const int value = steps_.run("asking for a setting", [&] { return console_.promptInteger(prompt); });
            if (value >= low && value <= high) return value;
        }
    }

    RunState& state_;
    ViewerState& view_;
    Console& console_;
    StepRunner steps_;
    Finder finder_;
    std::optional<std::int64_t> shownStart_;
    std::optional<std::int64_t> unmarkedMatch_;
    std::optional<RecordView> records_;  // while the record view is shown
    std::string standing_;               // the record view's note on row 24
    bool noticeShown_ = false;
};

}  // namespace

void startViewer(RunState& state, Console& console, FindReplyReader readReply) {
    ViewerState view;
    startViewer(state, console, readReply, view);
}

void startViewer(RunState& state, Console& console, FindReplyReader readReply, ViewerState& view) {
    assert(state.files.input);
    state.fileLength = state.files.input->length();
    if (state.fileLength == 0) {
        console.writeLine("No Data in File");
        endProgram(0);
    }
    // No listing may be appended to the files the viewer reads.
    const auto refuse = [&](const InputFile& file, const char* role) {
        const FileIdentity identity = file.identity();
        console.printerRefuses({identity.device, identity.inode, role});
    };
    refuse(*state.files.input, "input");
    if (state.files.definition) refuse(*state.files.definition, "definition");
    console.setPrinterWidth(80);
    console.clearWindow();
    // Row 1 names the file for as long as the viewer runs: a name too long for the row is cut
    // at its edge, so that it neither leaves the row empty nor spills onto the page rows.
    std::string nameRow = "Input File = " + state.inName;
    if (nameRow.size() > static_cast<std::size_t>(Screen::columns)) nameRow.resize(Screen::columns);
    console.writeLine(nameRow);
    useWindow(console, pageWindow);
    Viewer(state, view, console, readReply).keyLoop();
}
