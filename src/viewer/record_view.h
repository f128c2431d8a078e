// The record view: the input file as records of the definition file's layout, on rows 2 to 23
// like the hex page. The table format shows twenty records a screen and scrolls its fields
// with Left and Right; the single format (T) shows one record a field a row. M reads SINGLE and
// DOUBLE fields as MBF, X shows every field's bytes in hex; F and R print records, C writes them
// as CSV. Only the records on the screen are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "state/field_text.h"
#include "state/record_span.h"
#include "viewer/block_search.h"
#include "viewer/page_geometry.h"
#include "viewer/record_screen.h"
#include "viewer/value_find.h"

class Console;
class Finder;
class StepRunner;
struct RunState;
struct ViewerState;

class RecordView {
public:
    // The table's page: twenty records; the single format's: one.
    static constexpr PageGeometry tablePage{20, 1};
    static constexpr PageGeometry singlePage{1, 1};
    static constexpr int fieldRows = 20;

    enum class Outcome {
        ignored,  // a key this view does not know
        redraw,   // the screen is to be drawn again
        notice,   // a notice stands on rows 24 and 25 until the next key
        leave,    // D: back to the hex page, at topByte()
    };

    // The layout has fields of some size (R > 0).
    RecordView(const RunState& state, ViewerState& view, Console& console, StepRunner& steps, Finder& finder);

    // Shows the table format with the record holding the byte on top.
    void open(std::int64_t position);
    // Rows 2 to 23 from one read of the records shown, the cursor left on row 24; a failed read
    // (FileError) leaves the screen as it was. A match found last is marked once.
    void draw();
    // After a drawing was given up: the top record is the one on the screen.
    void drawingGivenUp();
    Outcome handleKey(Key key);

    std::int64_t topByte() const { return span_.start(top_); }
    // Row 24's note while the partial last record is on the screen, or empty.
    std::string standingNote() const;

private:
    bool single() const { return single_; }
    const PageGeometry& page() const { return single_ ? singlePage : tablePage; }
    Outcome find(std::optional<SearchDirection> direction);
    // The match of either find on top, its field marked.
    Outcome landed(FindResult result);
    void jump();
    void printAskedRange();
    // C: the records as a CSV file of the name asked for.
    Outcome writeCsv();
    void drawTable(std::span<const unsigned char> bytes);
    void drawSingle(std::span<const unsigned char> bytes);
    void writeRows(const std::string& header, const std::string& headings, const std::vector<std::string>& rows);
    // The cells depend on M and X.
    void makeCells();

    const RunState& state_;
    ViewerState& view_;  // the printer's settings
    Console& console_;
    StepRunner& steps_;
    Finder& finder_;
    RecordFormat format_;
    RecordSpan span_;
    FieldTextOptions options_;
    std::optional<RecordTable> table_;    // made again when M or X changes the cells
    std::optional<SingleRecord> fields_;  // the single format's lines, made again likewise
    bool single_ = false;
    std::int64_t top_ = 1;
    std::optional<std::int64_t> shownTop_;
    int firstField_ = 0;  // the table's first field shown
    int firstLine_ = 0;   // the single format's first field line shown
    // The last match's first byte, and whether it waits to be marked on the next drawing.
    std::optional<std::int64_t> lastMatch_;
    bool markPending_ = false;
    std::vector<unsigned char> bytes_;
    std::vector<std::string> rows_;
    std::vector<int> fieldOfLine_;
    ValueFinder values_;  // V, and N while a V search is the last search
};
