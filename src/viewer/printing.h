// Printed listings: a range of bytes of the input file as dump lines fitted to the printer's
// width, in blocks under a header naming their byte range, several blocks to a sheet, a form
// feed after each sheet. S stops a listing between two lines.
#pragma once

#include <cstdint>

class Console;
class StepRunner;
struct RunState;
struct ViewerState;

// Prints first..last (1 <= first <= last <= fileLength) and returns with the page window of
// rows 2 to 24 restored and the page untouched. A printer step given up ends the listing as a
// finished one ends. The block size is cut to the sheet length first.
void printRange(const RunState& state, ViewerState& view, Console& console, StepRunner& steps, std::int64_t first,
                std::int64_t last);
