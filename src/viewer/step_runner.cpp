// Between the repetitions of a failing step: the reason on row 25, the pause that watches for
// the keys that give up, and the limit where no key can come.
#include "viewer/step_runner.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "state/ascii_case.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/printer_channel.h"
#include "state/files.h"

namespace {

constexpr std::string_view wayOut = " (Esc gives up)";

// The text in at most `room` columns: cut at its last blank that leaves room for "..." after
// it, so that no word is cut in two; a word longer than half the room (a long path) is cut
// where the room ends.
std::string fittedToRow(std::string text, std::size_t room) {
    constexpr std::string_view more = "...";
    if (text.size() <= room) return text;
    const std::size_t most = room - more.size();
    std::size_t cut = text.rfind(' ', most);
    if (cut == std::string::npos || cut < room / 2) cut = most;
    text.resize(cut);
    return text + std::string(more);
}

// The failure's reason, with what a failed printer command last said.
std::string reasonOf(const std::exception& failure) {
    std::string reason = failure.what();
    const auto* printer = dynamic_cast<const PrinterError*>(&failure);
    if (printer != nullptr && !printer->detail().empty()) reason += ": " + printer->detail();
    return reason;
}

// "Printer not ready: ...", "Input file: ..." or, for another step, its name.
std::string failureRowText(std::string_view what, const std::exception& failure) {
    std::string text;
    if (dynamic_cast<const PrinterError*>(&failure) != nullptr) {
        text = "Printer not ready";
    } else if (dynamic_cast<const FileError*>(&failure) != nullptr) {
        text = "Input file";
    } else {
        text = what;
        if (!text.empty()) text[0] = static_cast<char>(upperCased(static_cast<unsigned char>(text[0])));
    }
    text += ": " + reasonOf(failure);
    // The way out always shows: the reason is cut to leave room for it.
    const std::size_t room = static_cast<std::size_t>(Screen::columns) - wayOut.size();
    return fittedToRow(std::move(text), room) + std::string(wayOut);
}

}  // namespace

bool StepRunner::givesUp(const Key& key, GiveUp giveUp) {
    if (key == Key::character(code::escape)) return true;
    return giveUp == GiveUp::escapeOrStop && !key.isExtended() && upperCased(key.code) == 'S';
}

void StepRunner::abandon(std::string_view what, const std::exception& failure) {
    if (dynamic_cast<const PrinterError*>(&failure) != nullptr) {
        listingLost_ = true;
        // Where no screen is seen, the transcript says what row 25 would.
        if (console_.scripted()) console_.transcribeLine("Printer failed: " + reasonOf(failure));
    }
    report(what, failure);
    throw StepAbandoned{};
}

void StepRunner::FailureRow::restore() { console_.replaceNoticeRow(*saved_); }

void StepRunner::FailureRow::show(std::string_view text) {
    std::string was = console_.replaceNoticeRow(text);
    if (!saved_) saved_ = std::move(was);
}

// A failed read of the input file already has its line, with the file's name, for after the
// end (see pauseAfter); any other step given up gets one here.
void StepRunner::report(std::string_view what, const std::exception& failure) {
    if (dynamic_cast<const FileError*>(&failure) != nullptr) return;
    const std::string line = "trelvix: " + std::string(what) + ": " + failure.what();
    if (console_.scripted()) {
        // Standard error is free to use only when no screen is drawn.
        if (diagnostics_ != nullptr) {
            *diagnostics_ << line << '\n' << std::flush;
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    } else {
        console_.reportAfterRestore(line);
    }
}

void StepRunner::pauseAfter(std::string_view what, const std::exception& failure, int failures, GiveUp giveUp,
                            FailureRow& row) {
    // A failed read of the input file has its line, with the file's name, after the end.
    const bool inputFailure = dynamic_cast<const FileError*>(&failure) != nullptr;
    if (inputFailure && failures == 1) console_.reportAfterRestore("trelvix: " + inputName_ + ": " + failure.what());
    const auto* printer = dynamic_cast<const PrinterError*>(&failure);
    if (printer != nullptr && printer->endsListing()) {
        clearLastingNotice();
        lasting_ = fittedToRow("Printer failed: " + reasonOf(failure), static_cast<std::size_t>(Screen::columns));
        abandon(what, failure);
    }
    if (console_.scripted()) {
        if (failures >= scriptedFailureLimit) {
            abandon(what, failure);
        }
    } else {
        row.show(failureRowText(what, failure));
        // A key typed in front of Escape would hide it from the pause and cut the pause
        // short; the failing step has no use for keys, so they are dropped here.
        while (const auto key = console_.pollKey()) {
            if (givesUp(*key, giveUp)) {
                abandon(what, failure);
            }
        }
    }
    // Any other key ends the pause early and stays, to be looked at after the next try.
    if (console_.escapeDuringRetry()) {
        abandon(what, failure);
    }
}

void StepRunner::showLastingNotice() {
    if (lasting_ && !lastingSaved_) lastingSaved_ = console_.replaceNoticeRow(*lasting_);
}

void StepRunner::clearLastingNotice() {
    if (lastingSaved_) console_.replaceNoticeRow(*lastingSaved_);
    lastingSaved_.reset();
    lasting_.reset();
}
