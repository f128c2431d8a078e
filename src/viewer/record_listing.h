// Printed listings of records: the record view's cells on the hex listing's paper. A block is an
// empty line, "Starting Record =  a Ending Record =  b", the heading line, then records, a table
// row each; when a table row is wider than the printer, each record prints as the single
// format's lines instead (its "Record =" line, then a line a field), so nothing is cut. The
// partial last record is followed by the line that notes it.
#pragma once

#include <cstdint>

#include "state/field_text.h"

class Console;
class RecordFormat;
class StepRunner;
struct RunState;
struct ViewerState;

// Prints records first..last (1 <= first <= last <= the record count).
void printRecords(const RunState& state, ViewerState& view, Console& console, StepRunner& steps,
                  const RecordFormat& format, FieldTextOptions options, std::int64_t first, std::int64_t last);
