// startViewer and the key loop: navigation with its clamps, the settings prompts, the ranges
// to print, finding, the key summary and the end. Every step runs through the StepRunner; a
// step given up brings the loop back to waiting for a key.
#include "viewer/viewer.h"

#include <cassert>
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
#include "viewer/prompt_rows.h"
#include "viewer/step_runner.h"
#include "viewer/viewer_state.h"

namespace {

class Viewer {
public:
    Viewer(RunState& state, ViewerState& view, Console& console, FindReplyReader readReply)
        : state_(state), view_(view), console_(console), steps_(console, state.inName),
          finder_(state, view_, console, steps_, readReply) {}

    [[noreturn]] void keyLoop() {
        bool redrawWanted = true;
        for (;;) {
            try {
                if (redrawWanted) redraw();
                redrawWanted = false;
                steps_.showLastingNotice();
                const Key key = steps_.run("waiting for a key", [&] { return console_.readKey(); });
                if (key == Key::character(code::ctrlC)) breakOff();
                steps_.clearLastingNotice();
                // A notice on rows 24 and 25 stays until the next key, which is then taken.
                if (noticeShown_) clearPromptRows(console_);
                noticeShown_ = false;
                redrawWanted = handleKey(key);
            } catch (const StepAbandoned&) {
                redrawWanted = false;
            }
        }
    }

private:
    // Draws the page, then discards the keys typed meanwhile.
    void redraw() {
        try {
            steps_.run("drawing the page",
                       [&] { drawPage(*state_.files.input, view_.pageStart, state_.fileLength, console_); });
        } catch (const StepAbandoned&) {
            // pageStart keeps naming the page on the screen.
            if (shownStart_) view_.pageStart = *shownStart_;
            throw;
        }
        shownStart_ = view_.pageStart;
        finder_.markMatch();
        steps_.run("reading the keyboard", [&] {
            while (console_.pollKey()) {
            }
        });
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
            inPromptWindow([&] { view_.printerLength = askSetting("Enter Printer Length (20-255) >", 20, 255); });
            return false;
        case 'P':
            inPromptWindow([&] { view_.pageSize = askSetting("Enter Page Size (10-255) >", 10, 255); });
            return false;
        case 'W':
            inPromptWindow([&] {
                const int width = askSetting("Enter Printer Width (40-255) >", 40, 255);
                steps_.run("setting the printer width", [&] { console_.setPrinterWidth(width); });
            });
            return false;
        case 'R':
            printAskedRange();
            return false;
        case '/': return afterFind(finder_.ask(SearchDirection::forward));
        case '?': return afterFind(finder_.ask(SearchDirection::backward));
        case 'N': return afterFind(finder_.repeat());
        case 'Q':
            console_.resetScrollWindow();
            console_.clearWindow();
            // A listing lost to a failing printer is work not done.
            endProgram(steps_.listingLost() ? 1 : 0);
        default:
            return false;
        }
    }

    // True when the match is to be drawn; "Not Found" is a notice.
    bool afterFind(FindOutcome outcome) {
        noticeShown_ = outcome == FindOutcome::notFound;
        return outcome == FindOutcome::found;
    }

    void jump() {
        inPromptWindow([&] {
            const std::int64_t position =
                steps_.run("asking for a position", [&] { return console_.promptLong("Enter Record Start Byte >"); });
            view_.pageStart = pageStartForJump(hexPage, position, state_.fileLength);
        });
    }

    void printAskedRange() {
        std::pair<std::int64_t, std::int64_t> range;
        inPromptWindow([&] {
            std::int64_t start = 0;
            do {
                start = steps_.run("asking for the start byte", [&] { return console_.promptLong("Enter Start Byte >"); });
            } while (start < 1 || start > state_.fileLength);
            std::int64_t end = 0;
            do {
                steps_.run("asking for the end byte", [&] {
                    console_.writeText("Start Byte = ");
                    console_.writeNumber(start);
                    console_.writeText("Last Byte = ");
                    console_.writeNumber(state_.fileLength);
                    console_.writeLine();
                });
                end = steps_.run("asking for the end byte", [&] { return console_.promptLong("Enter End Byte >"); });
            } while (end < start || end > state_.fileLength);
            range = {start, end};
        });
        printRange(state_, view_, console_, steps_, range.first, range.second);
    }

    // Asks until the reply lies in low..high.
    int askSetting(std::string_view prompt, int low, int high) {
        for (;;) {
            const int value = steps_.run("asking for a setting", [&] { return console_.promptInteger(prompt); });
            if (value >= low && value <= high) return value;
        }
    }

    // The prompt rows are cleared and the page window given back when the questions are over,
    // answered or given up.
    template <typename Ask>
    void inPromptWindow(Ask&& ask) {
        useWindow(console_, promptWindow);
        try {
            ask();
        } catch (const StepAbandoned&) {
            closePromptWindow();
            throw;
        }
        closePromptWindow();
    }

    void closePromptWindow() {
        console_.clearWindow();
        useWindow(console_, pageWindow);
    }

    RunState& state_;
    ViewerState& view_;
    Console& console_;
    StepRunner steps_;
    Finder finder_;
    std::optional<std::int64_t> shownStart_;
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
