// Finding bytes from the viewer: "Find Bytes >" in the prompt rows, the search of the input file
// with its progress row and Escape, and where the match is; each view places it (the hex page as
// its page start, the record view as its top record) and marks it.
#pragma once

#include <cstdint>
#include <optional>

#include "state/find_reply.h"
#include "state/substitution_table.h"
#include "viewer/block_search.h"

class Console;
class StepRunner;
struct RunState;

enum class FindOutcome {
    found,      // the match is to be shown
    notFound,   // "Not Found" stands on row 24 until the next key
    cancelled,  // an empty reply, or Escape during the search: nothing changed
};

struct FindResult {
    FindOutcome outcome = FindOutcome::cancelled;
    std::int64_t match = 0;  // the match's first byte, when found
};

class Finder {
public:
    Finder(const RunState& state, Console& console, StepRunner& steps, FindReplyReader readReply,
           std::size_t blockSize = BlockSearch::defaultBlockSize)
        : state_(state), console_(console), steps_(steps), readReply_(readReply), blockSize_(blockSize) {}

    // "/" (forward) or "?" (backward): asks for the bytes, then searches from origin itself, or
    // backward from the byte before it.
    FindResult ask(SearchDirection direction, std::int64_t origin);
    // N: the last search again, in its direction, from the byte after origin (forward) or the
    // byte before it (backward). Before any search it asks as "/" does from origin.
    FindResult repeat(std::int64_t origin);
    // The length of the bytes searched for last (0 before any search).
    std::size_t lastLength() const { return last_ ? last_->pattern.size() : 0; }
    std::optional<SearchDirection> lastDirection() const {
        return last_ ? std::optional(last_->direction) : std::nullopt;
    }
    // How many searches of bytes were asked for so far: another kind of find knows by it
    // whether a search of bytes came after its own.
    std::uint64_t searchCount() const { return searchCount_; }

private:
    struct LastSearch {
        ByteString pattern;
        SearchDirection direction;
    };

    // The pattern typed, asked again after a refused reply; nothing when the reply is empty.
    std::optional<ByteString> askPattern();
    // Searches with the prompt rows still showing the reply, and clears them.
    FindResult search(const LastSearch& search, std::int64_t from);

    const RunState& state_;
    Console& console_;
    StepRunner& steps_;
    FindReplyReader readReply_;
    std::size_t blockSize_;
    std::optional<LastSearch> last_;
    std::uint64_t searchCount_ = 0;
};
