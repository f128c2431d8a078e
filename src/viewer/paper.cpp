// The listing's paper: every printer item is taken into the printer channel and then delivered
// in a step of its own, so a printer that refuses a line is given the same bytes again, and
// "Printing..." stays until the printer has taken them all.
#include "viewer/paper.h"

#include <algorithm>
#include <optional>

#include "console/keys.h"
#include "console/printer_channel.h"
#include "state/ascii_case.h"
#include "viewer/prompt_rows.h"
#include "viewer/viewer_state.h"

namespace {

constexpr std::string_view formFeed = "\f";

bool isStopKey(const std::optional<Key>& key) { return key && upperCased(key->code) == 'S'; }

}  // namespace

void Paper::printText(std::string_view text) {
    console_.printerWriteText(text);
    keepUp();
}

void Paper::printLine(std::string_view text) {
    console_.printerWriteLine(text);
    keepUp();
}

bool Paper::stopKeyPressed() {
    if (!isStopKey(step("reading the keyboard", [&] { return console_.pollKey(); }))) return false;
    printLine("Printing Aborted");
    return true;
}

bool Paper::deliver(PrinterGoal goal) {
    try {
        return step("printer", [&] { return console_.printerDeliver(goal); });
    } catch (const StepAbandoned&) {
        printerGivenUp_ = true;
        throw;
    }
}

// Waits until the printer has taken the last byte (a command: until it has ended well). S or
// Escape meanwhile gives the listing up; other keys are dropped. Throws StepAbandoned.
void Paper::finish() {
    while (!deliver(PrinterGoal::listingEnd)) {
        const auto key = step("reading the keyboard", [&] { return console_.pollKey(); });
        if (key && StepRunner::givesUp(*key, StepRunner::GiveUp::escapeOrStop)) {
            printerGivenUp_ = true;
            throw StepAbandoned{};
        }
    }
}

// The sheets of one listing and its end.
class ListingRun {
public:
    ListingRun(Paper& paper, const ViewerState& view, const std::string& inName)
        : paper_(paper), view_(view), inName_(inName) {}

    // Sheets until the blocks are printed or S stops them, the last form feed, and the wait for
    // the printer. Throws StepAbandoned.
    void print(ListingBlocks& blocks) {
        for (bool ended = false; !ended;) {
            int linesLeft = view_.printerLength - 3;
            paper_.printLine("");
            paper_.printLine("Input File = " + inName_);
            for (;;) {
                if (blocks.printBlock(paper_, view_.pageSize)) {
                    ended = true;
                    break;
                }
                linesLeft -= view_.pageSize;
                if (view_.pageSize > linesLeft) break;
            }
            if (!ended) paper_.printText(formFeed);
        }
        paper_.printText(formFeed);
        paper_.finish();
    }

    // A listing whose step was given up: when it was not the printer's, the lines already
    // printed are ended with the form feed as a finished listing is; what the printer has not
    // taken is dropped otherwise.
    void endGivenUp() {
        if (!paper_.printerGivenUp_) {
            try {
                paper_.printText(formFeed);
                paper_.finish();
                return;
            } catch (const StepAbandoned&) {
            }
        }
        paper_.console_.printerAbandon();
    }

private:
    Paper& paper_;
    const ViewerState& view_;
    const std::string& inName_;
};

void runListing(ViewerState& view, const std::string& inName, Console& console, StepRunner& steps,
                ListingBlocks& blocks) {
    if (isStopKey(steps.run("reading the keyboard", [&] { return console.pollKey(); }))) return;
    useWindow(console, promptWindow);
    console.writeLine("Printing... (Press 'S' to Stop)");

    view.pageSize = std::min(view.pageSize, view.printerLength);
    Paper paper(console, steps);
    ListingRun run(paper, view, inName);
    try {
        run.print(blocks);
    } catch (const StepAbandoned&) {
        run.endGivenUp();
    }
    console.clearWindow();
    useWindow(console, pageWindow);
}
