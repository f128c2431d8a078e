// Printed listings: the bytes printStart..printEnd of the input file as dump lines fitted to
// the printer's width, in blocks under a header naming their byte range, several blocks to a
// sheet, a form feed after each sheet. S stops a listing between two lines.
#pragma once

class Console;
class StepRunner;
struct RunState;

// Prints printStart..printEnd (1 <= printStart <= printEnd <= fileLength) and returns with the
// page window of rows 2 to 24 restored and the page untouched. A printer step given up ends
// the listing as a finished one ends.
void printRange(RunState& state, Console& console, StepRunner& steps);
