// The V key's steps: the reply and its refusals as the byte find has them, and the search loop
// over blocks of whole records.
#include "viewer/value_find.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/console.h"
#include "state/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/progress_row.h"
#include "viewer/prompt_rows.h"
#include "viewer/record_screen.h"
#include "viewer/step_runner.h"

namespace {

constexpr std::string_view valuePrompt = "Find Field Value >";

}  // namespace

ValueFinder::ValueFinder(const RunState& state, Console& console, StepRunner& steps, const RecordFormat& format,
                         const Finder& bytes, std::size_t blockBytes)
    : state_(state),
      console_(console),
      steps_(steps),
      format_(format),
      bytes_(bytes),
      span_{format.recordSize(), state.fileLength},
      blockRecords_(std::max<std::size_t>(1, blockBytes / static_cast<std::size_t>(format.recordSize()))) {}

FindResult ValueFinder::ask(std::int64_t top, bool mbf) {
    std::optional<ValueQuery> query = askForSearch(console_, [&] { return askQuery(); });
    if (!query) return {};
    last_ = std::move(*query);
    bytesSearchCount_ = bytes_.searchCount();
    return search(*last_, top, mbf);
}

FindResult ValueFinder::repeat(std::int64_t top, bool mbf) {
    if (!last_) return ask(top, mbf);
    // The reply's rows stay empty: the search shows only its progress, and its end.
    useWindow(console_, promptWindow);
    return search(*last_, top, mbf);
}

std::optional<ValueQuery> ValueFinder::askQuery() {
    for (;;) {
        const std::string reply =
            steps_.run("asking for a field value", [&] { return console_.promptEdited(valuePrompt); });
        ValueReply read = readValueReply(reply, format_);
        switch (read.kind) {
        case ValueReply::Kind::cancelled: return std::nullopt;
        case ValueReply::Kind::query: return std::move(read.query);
        case ValueReply::Kind::refused:
            // The refusal stands on row 25 under the prompt asked again on row 24.
            console_.clearWindow();
            writeLastRow(console_, read.refusal);
            useWindow(console_, promptWindow);
            break;
        }
    }
}

FindResult ValueFinder::search(const ValueQuery& query, std::int64_t top, bool mbf) {
    const ValueMatcher matcher(query, mbf);
    const std::int64_t count = span_.count();
    const std::int64_t total = count - top;  // the records after the top one
    const auto recordSize = static_cast<std::size_t>(span_.size);
    ProgressRow pace(console_, steps_, "Searching...");
    try {
        for (std::int64_t next = top + 1; next <= count;) {
            const std::int64_t records = std::min(static_cast<std::int64_t>(blockRecords_), count - next + 1);
            const std::int64_t first = span_.start(next);
            // Counted from the file's end, so that a last partial record is read as far as it goes.
            const std::int64_t length = std::min(records * span_.size, state_.fileLength - first + 1);
            buffer_.resize(static_cast<std::size_t>(length));
            steps_.run("reading the input file", [&] { readInputBytes(*state_.files.input, first, buffer_); });
            const std::size_t at = matcher.firstMatch(buffer_, recordSize);
            if (at != ValueMatcher::npos) {
                clearPromptRows(console_);
                return {FindOutcome::found, span_.start(next + static_cast<std::int64_t>(at)) + query.offset};
            }
            next += records;
            const auto percent = static_cast<int>(static_cast<double>(next - top - 1) * 100.0 / static_cast<double>(total));
            if (next <= count && pace.stopRequested(percent)) {
                clearPromptRows(console_);
                return {};
            }
        }
    } catch (const StepAbandoned&) {
        clearPromptRows(console_);
        throw;
    }
    showNotice(console_, "Not Found");
    return {FindOutcome::notFound};
}
