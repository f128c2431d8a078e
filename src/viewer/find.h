// Finding bytes from the viewer: "Find Bytes >" in the prompt rows, the search of the input file
// with its progress row and Escape, the match placed as the page start, and its bytes marked on
// the page drawn next.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "state/find_reply.h"
#include "state/substitution_table.h"
#include "viewer/block_search.h"

class Console;
class StepRunner;
struct RunState;
struct ViewerState;

enum class FindOutcome {
    found,      // pageStart is the match: the page is to be drawn
    notFound,   // "Not Found" stands on row 24 until the next key
    cancelled,  // an empty reply, or Escape during the search: nothing changed
};

class Finder {
public:
    // While a search runs: the progress row appears after progressDelay and is renewed every
    // progressInterval; the keyboard is looked at every keyInterval.
    static constexpr auto progressDelay = std::chrono::milliseconds(500);
    static constexpr auto progressInterval = std::chrono::milliseconds(250);
    static constexpr auto keyInterval = std::chrono::milliseconds(20);

    Finder(const RunState& state, ViewerState& view, Console& console, StepRunner& steps, FindReplyReader readReply,
           std::size_t blockSize = BlockSearch::defaultBlockSize)
        : state_(state), view_(view), console_(console), steps_(steps), readReply_(readReply), blockSize_(blockSize) {}

    // "/" (forward) or "?" (backward): asks for the bytes, then searches from the page start
    // itself, or backward from the byte before it.
    FindOutcome ask(SearchDirection direction);
    // N: the last search again, in its direction, from the byte after the page start (forward)
    // or the byte before it (backward). Before any search it asks as "/" does.
    FindOutcome repeat();
    // After a page was drawn: the match found last is marked on it when the page is the
    // match's, once; any later drawing shows the page plain.
    void markMatch();

private:
    struct LastSearch {
        ByteString pattern;
        SearchDirection direction;
    };

    // The pattern typed, asked again after a refused reply; nothing when the reply is empty.
    std::optional<ByteString> askPattern();
    // Searches with the prompt rows still showing the reply, and clears them.
    FindOutcome search(const LastSearch& search, std::int64_t from);
    // True when Escape was pressed; other keys are dropped.
    bool escapePressed();
    void showProgress(int percent);

    const RunState& state_;
    ViewerState& view_;
    Console& console_;
    StepRunner& steps_;
    FindReplyReader readReply_;
    std::size_t blockSize_;
    std::optional<LastSearch> last_;
    std::optional<std::int64_t> unmarkedMatch_;
};
