// V in the record view: "Find Field Value >" in the prompt rows, then a forward search of the
// records after the top one for the first whose field passes the query (viewer/value_query.h),
// the file streamed in blocks of whole records with the byte find's progress row and Escape.
// N repeats the last query while no search of bytes came after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/record_span.h"
#include "viewer/find.h"
#include "viewer/value_query.h"

class Console;
class RecordFormat;
class StepRunner;
struct RunState;

class ValueFinder {
public:
    // About a mebibyte a block, rounded down to whole records (one record at least).
    static constexpr std::size_t defaultBlockBytes = std::size_t{1} << 20;

    // The layout has fields of some size. bytes finds bytes in the same view.
    ValueFinder(const RunState& state, Console& console, StepRunner& steps, const RecordFormat& format,
                const Finder& bytes, std::size_t blockBytes = defaultBlockBytes);

    // V: asks for the query (again after a refused reply, under its message) and searches from
    // the record after top on; mbf is the view's M. A found match is the first byte of the
    // matching field. An empty reply cancels and keeps the last query.
    FindResult ask(std::int64_t top, bool mbf);
    // N: the last query again from the record after top, under the view's M of now.
    FindResult repeat(std::int64_t top, bool mbf);
    // Whether N is to repeat this finder's query: there is one and no byte search came after it.
    bool lastSearch() const { return last_ && bytesSearchCount_ == bytes_.searchCount(); }

private:
    std::optional<ValueQuery> askQuery();
    FindResult search(const ValueQuery& query, std::int64_t top, bool mbf);

    const RunState& state_;
    Console& console_;
    StepRunner& steps_;
    const RecordFormat& format_;
    const Finder& bytes_;
    RecordSpan span_;
    std::size_t blockRecords_;
    std::optional<ValueQuery> last_;
    std::uint64_t bytesSearchCount_ = 0;  // the byte searches made when last_ was asked for
    std::vector<unsigned char> buffer_;   // a block, kept from search to search
};
