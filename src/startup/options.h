// The options of the command line, the arguments that begin with "--" (and "-h"): what the run
// is asked to do, before the switches and names of the classic command line are looked at.
// Pure: what the file system holds is asked through the PathProbe given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "startup/command_line.h"

// --dump: the listing of a file (or a range of it) on standard output, without the screen.
struct DumpRequest {
    std::string name;
    std::int64_t skip = 0;                // bytes left out before the first one listed
    std::optional<std::int64_t> length;   // bytes listed at most (none: to the end)
    int width = 80;                       // W, 40 to 255
    int sheetLength = 66;                 // L, 20 to 255
    int blockLines = 21;                  // P, 10 to 255
    bool formFeeds = false;               // a form feed after each sheet, as on paper
    bool crlf = false;                    // CR LF line ends, as on paper (else LF)
};

struct Options {
    enum class Action {
        run,         // the classic command line: `arguments` holds it
        help,        // --help (or -h) alone
        version,     // --version alone
        dump,        // --dump: `dump` says what
        csv,         // --csv: the records as CSV; `arguments` names the file and /D: the layout
        usageError,  // `complaint` says why; status 2
    };
    Action action = Action::run;
    std::vector<std::string> arguments;
    DumpRequest dump;
    bool mbf = false;  // --mbf, with --csv: SINGLE and DOUBLE fields hold MBF values
    std::string complaint;
};

// The exit status of a command line the options refuse.
constexpr int usageErrorStatus = 2;

// Reads the options. --help and --version stand alone, as do "-h" and any "--" word that names
// an existing entry when nothing else is given; a "--" word that names an existing entry is a
// name like any other. "--" ends the options: every argument after it is a name. An unknown
// option, an option value out of its range, a dump option without --dump, --dump with other
// than one name, --mbf without --csv, or --csv with --dump, is a usage error.
Options readOptions(const std::vector<std::string>& arguments, const PathProbe& probe);

// The one line that follows the complaint of a usage error on standard error.
std::string usageLine();
