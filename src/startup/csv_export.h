// --csv: the records of a file, by the RECORD layout of a definition file, as CSV on standard
// output and nothing else: no banner, no screen, no prompt. A name that cannot be found or
// opened, a definition file with a fault, without a RECORD section or whose fields have no
// bytes, each end the run with its reason on standard error.
#pragma once

#include <string>
#include <vector>

// The arguments name the file and, with /D:, the definition file (in any order, as on the
// command line). Returns the exit status: 0 when every record was written, 1 after a failure
// (its line on standard error), 2 for arguments that do not name the two files, 141 when
// standard output was a pipe that was closed.
int runCsvExport(const std::vector<std::string>& arguments, bool mbf, const char* defPathSetting);
