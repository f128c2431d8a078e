// The one record of program-wide state, created at start with empty texts, zero numbers and
// false flags, and passed by reference to whatever needs it: what several phases share. It
// holds the three open files and the two structures a definition file fills; what one phase
// alone keeps (the viewer's page and printer settings, say) is that phase's own.
#pragma once

#include <cstdint>
#include <string>

#include "state/record_layout.h"
#include "state/substitution_table.h"
#include "state/files.h"

// Where the prompts resume after an open failure: the failed file, or none.
enum class RetryStage { none = 0, input = 1, definition = 2, output = 3 };
// The definition file's statement being read, none between statements.
enum class Statement { none = 0, infile = 1, outfile = 2, viewmode = 3, record = 4, parse = 5 };
// The VIEWMODE of the definition file; recorded only.
enum class ViewMode { mixed = 0, ascii = 1, hex = 2, defined = 3 };

struct RunState {
    // File names and their flags.
    std::string defPath;  // DEFPATH with a final "\"
    std::string inName;
    std::string defName;
    std::string outName;
    bool inGiven = false;
    bool defGiven = false;
    bool outGiven = false;
    bool parseWanted = false;
    bool inNotFound = false;
    bool defNotFound = false;
    RetryStage retryStage = RetryStage::none;
    // A command-line input name that holds "*" or "?" and names a regular file as written: while
    // inName is this name, it is opened as written instead of read as a pattern.
    std::string literalInName;

    // Standard input and output named as files on the command line ("-", /dev/stdin,
    // /dev/stdout). While standard input carries data no prompt or menu reads from it: a name
    // that cannot be found or opened ends the program. The descriptors are copies of the two
    // streams for the files that name them (-1 when not named; standard input's once taken).
    bool standardInputData = false;
    int standardInputFd = -1;
    int standardOutputFd = -1;

    // The definition file.
    bool definitionRead = false;
    Statement currentStatement = Statement::none;
    std::string defInName;
    std::string defOutName;
    bool inFromDefinition = false;
    bool outFromDefinition = false;
    ViewMode viewMode = ViewMode::mixed;

    // The input file's length, set by the viewer and the translator when they start.
    std::int64_t fileLength = 0;

    OpenFiles files;
    SubstitutionTable substitutions;
    RecordLayout recordLayout;
};
