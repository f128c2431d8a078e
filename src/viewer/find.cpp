// The find keys' steps: the reply and its refusals, the search loop between blocks (the
// keyboard, the progress row), and the ends of a search in the prompt rows.
#include "viewer/find.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen.h"
#include "state/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/progress_row.h"
#include "viewer/prompt_rows.h"
#include "viewer/step_runner.h"

namespace {

constexpr std::string_view findPrompt = "Find Bytes >";

}  // namespace

FindResult Finder::ask(SearchDirection direction, std::int64_t origin) {
    std::optional<ByteString> pattern = askForSearch(console_, [&] { return askPattern(); });
    if (!pattern) return {};
    last_ = LastSearch{std::move(*pattern), direction};
    ++searchCount_;
    return search(*last_, origin - (direction == SearchDirection::backward ? 1 : 0));
}

FindResult Finder::repeat(std::int64_t origin) {
    if (!last_) return ask(SearchDirection::forward, origin);
    // The reply's rows stay empty: the search shows only its progress, and its end.
    useWindow(console_, promptWindow);
    return search(*last_, origin + (last_->direction == SearchDirection::forward ? 1 : -1));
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

FindResult Finder::search(const LastSearch& wanted, std::int64_t from) {
    const PatternScanner scanner(wanted.pattern);
    BlockSearch search(scanner, wanted.direction, from, state_.fileLength, blockSize_);
    ProgressRow pace(console_, steps_, "Searching...");
    try {
        while (search.status() == BlockSearch::Status::searching) {
            search.step(
                [&](std::int64_t position, std::span<unsigned char> bytes) {
                    steps_.run("reading the input file", [&] { readInputBytes(*state_.files.input, position, bytes); });
                },
                [&](std::int64_t position) { return state_.files.input->nextData(position); });
            if (pace.stopRequested(search.percentDone())) {
                clearPromptRows(console_);
                return {};
            }
        }
    } catch (const StepAbandoned&) {
        clearPromptRows(console_);
        throw;
    }
    if (search.status() == BlockSearch::Status::notFound) {
        showNotice(console_, "Not Found");
        return {FindOutcome::notFound};
    }
    clearPromptRows(console_);
    return {FindOutcome::found, search.match()};
}

