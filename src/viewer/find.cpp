// The find keys' steps: the reply and its refusals, the search loop between blocks (the
// keyboard, the progress row), and the ends of a search in the prompt rows.
#include "viewer/find.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen.h"
#include "state/run_state.h"
#include "viewer/page_geometry.h"
#include "viewer/viewer_state.h"
#include "viewer/byte_window.h"
#include "viewer/page.h"
#include "viewer/prompt_rows.h"
#include "viewer/step_runner.h"

namespace {

constexpr std::string_view findPrompt = "Find Bytes >";

}  // namespace

FindOutcome Finder::ask(SearchDirection direction) {
    useWindow(console_, promptWindow);
    std::optional<ByteString> pattern;
    try {
        pattern = askPattern();
    } catch (const StepAbandoned&) {
        clearPromptRows(console_);
        throw;
    }
    if (!pattern) {
        clearPromptRows(console_);
        return FindOutcome::cancelled;
    }
    last_ = LastSearch{std::move(*pattern), direction};
    return search(*last_, view_.pageStart - (direction == SearchDirection::backward ? 1 : 0));
}

FindOutcome Finder::repeat() {
    if (!last_) return ask(SearchDirection::forward);
    // The reply's rows stay empty: the search shows only its progress, and its end.
    useWindow(console_, promptWindow);
    return search(*last_, view_.pageStart + (last_->direction == SearchDirection::forward ? 1 : -1));
}

std::optional<ByteString> Finder::askPattern() {
    for (;;) {
        const std::string reply = steps_.run("asking for bytes", [&] { return console_.promptEdited(findPrompt); });
        FindReply read = readReply_(reply);
        switch (read.kind) {
        case FindReply::Kind::cancelled: return std::nullopt;
        case FindReply::Kind::pattern: return std::move(read.pattern);
        case FindReply::Kind::refused:
            // The refusal stands on row 25 under the prompt asked again on row 24.
            console_.clearWindow();
            writeLastRow(console_, read.refusal);
            useWindow(console_, promptWindow);
            break;
        }
    }
}

FindOutcome Finder::search(const LastSearch& wanted, std::int64_t from) {
    using Clock = std::chrono::steady_clock;
    unmarkedMatch_.reset();
    const PatternScanner scanner(wanted.pattern);
    BlockSearch search(scanner, wanted.direction, from, state_.fileLength, blockSize_);
    const auto started = Clock::now();
    auto nextKeyLook = started + keyInterval;
    auto nextProgress = started + progressDelay;
    try {
        while (search.status() == BlockSearch::Status::searching) {
            search.step(
                [&](std::int64_t position, std::span<unsigned char> bytes) {
                    steps_.run("reading the input file", [&] { readInputBytes(*state_.files.input, position, bytes); });
                },
                [&](std::int64_t position) { return state_.files.input->nextData(position); });
            const auto now = Clock::now();
            if (now >= nextKeyLook) {
                nextKeyLook = now + keyInterval;
                if (escapePressed()) {
                    clearPromptRows(console_);
                    return FindOutcome::cancelled;
                }
            }
            // Where nothing is shown (stream mode) the progress row would only fill the
            // transcript.
            if (now >= nextProgress && !console_.scripted()) {
                nextProgress = now + progressInterval;
                showProgress(search.percentDone());
            }
        }
    } catch (const StepAbandoned&) {
        clearPromptRows(console_);
        throw;
    }
    if (search.status() == BlockSearch::Status::notFound) {
        showNotice(console_, "Not Found");
        return FindOutcome::notFound;
    }
    clearPromptRows(console_);
    view_.pageStart = pageStartForJump(hexPage, search.match(), state_.fileLength);
    unmarkedMatch_ = view_.pageStart;
    return FindOutcome::found;
}

bool Finder::escapePressed() {
    return steps_.run("reading the keyboard", [&] {
        while (const auto key = console_.pollKey()) {
            if (*key == Key::character(code::escape)) return true;
        }
        return false;
    });
}

void Finder::showProgress(int percent) {
    console_.setCursor(Screen::rows, 1, std::nullopt);
    console_.writeText("Searching... " + std::to_string(percent) + "% (Esc stops)");
}

void Finder::markMatch() {
    if (unmarkedMatch_ && *unmarkedMatch_ == view_.pageStart && last_) {
        highlightPageBytes(console_, 0, static_cast<std::int64_t>(last_->pattern.size()));
    }
    unmarkedMatch_.reset();
}
