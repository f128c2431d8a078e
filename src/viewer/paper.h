// A printed listing's paper: the sheets (an empty line and "Input File = NAME", then as many
// blocks as the sheet length takes, a form feed), the stop key between lines, the delivery of
// every printer item in a step of its own, and the end of the listing. What the blocks hold
// (dump lines, records) is the caller's: a listing is run with the blocks it prints.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/printer_channel.h"
#include "viewer/step_runner.h"

struct ViewerState;

class Paper {
public:
    Paper(Console& console, StepRunner& steps)
        : console_(console), steps_(steps), keysMayCome_(console.keysMayCome()) {}

    // A step of the listing: S as well as Escape gives it up.
    template <typename Step>
    decltype(auto) step(std::string_view what, Step&& action) {
        return steps_.run(what, std::forward<Step>(action), StepRunner::GiveUp::escapeOrStop);
    }
    void printText(std::string_view text);
    void printLine(std::string_view text = {});
    // printLine of a text of `length` printable bytes written by fill(char*), in place when it
    // fits (see Console::printerWriteFilledLine).
    template <typename Fill>
    void printFilledLine(std::size_t length, Fill&& fill) {
        console_.printerWriteFilledLine(length, std::forward<Fill>(fill));
        keepUp();
    }
    // printFilledLine of a text of at most maxLength printable bytes whose length fill(char*)
    // returns (see Console::printerWriteSizedLine).
    template <typename Fill>
    void printSizedLine(std::size_t maxLength, Fill&& fill) {
        console_.printerWriteSizedLine(maxLength, std::forward<Fill>(fill));
        keepUp();
    }
    // True when S was pressed: "Printing Aborted" is then printed and the listing ends.
    bool stopped() { return keysMayCome_ && stopKeyPressed(); }
    int width() const { return console_.printerWidth(); }

private:
    friend class ListingRun;
    // The printer is kept close behind: the next line is made only once it has taken this one
    // (or when a key is waiting, which the next line looks at). A printer that cannot be opened
    // is reported here, at the listing's first byte.
    void keepUp() {
        if (!console_.printerKeepsUp()) deliver(PrinterGoal::keepUp);
    }
    bool stopKeyPressed();
    bool deliver(PrinterGoal goal);
    void finish();

    Console& console_;
    StepRunner& steps_;
    bool keysMayCome_;  // else no line looks for the stop key
    bool printerGivenUp_ = false;
};

// The blocks of a listing.
class ListingBlocks {
public:
    virtual ~ListingBlocks() = default;
    // Prints the next block of `lines` lines (its empty line and header first); true when the
    // listing has ended. Throws StepAbandoned.
    virtual bool printBlock(Paper& paper, int lines) = 0;
};

// Runs a listing of the blocks: the stop check before it, "Printing... (Press 'S' to Stop)" on
// row 24, the sheets and the last form feed, the wait until the printer has taken it all; it
// returns with the page window of rows 2 to 24 restored and the page untouched. A printer step
// given up ends the listing as a finished one ends. The block size is cut to the sheet length
// first.
void runListing(ViewerState& view, const std::string& inName, Console& console, StepRunner& steps,
                ListingBlocks& blocks);
