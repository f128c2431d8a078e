// --dump: the listing of a file, or of a range of it, written to standard output as the printer
// would get it (its sheets, blocks and dump lines at the width asked), without the screen.
#pragma once

#include "startup/options.h"

// Writes the listing and returns the exit status: 0 when it was written whole, 1 when the file
// could not be opened or read or standard output not written (each with its line on standard
// error), 141 when standard output was a pipe that was closed.
int runDump(const DumpRequest& request);
