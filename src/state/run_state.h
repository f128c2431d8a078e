// The one record of program-wide state, created at start with empty texts, zero numbers and
// false flags, and passed by reference to whatever needs it. It also holds the three open
// files and the two structures a definition file fills.
#pragma once

#include <cstdint>
#include <string>

#include "state/record_layout.h"
#include "state/substitution_table.h"
#include "state/files.h"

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
    int retryStage = 0;  // where the prompts resume after an open failure: 0 none, 1-3 the file

    // The definition file.
    bool definitionRead = false;
    int currentStatement = 0;  // 0 none, 1 INFILE, 2 OUTFILE, 3 VIEWMODE, 4 RECORD, 5 PARSE
    std::string defInName;
    std::string defOutName;
    bool inFromDefinition = false;
    bool outFromDefinition = false;
    int viewMode = 0;  // 0 MIXED, 1 ASCII, 2 HEX, 3 DEFINED; recorded only

    // The viewer and printing. Byte positions are 1-based and 64-bit.
    std::int64_t pageStart = 0;
    std::int64_t fileLength = 0;
    int printerWidth = 0;
    int printerLength = 0;
    int pageSize = 0;
    int lineWidth = 0;
    std::int64_t linePos = 0;
    std::int64_t lineLast = 0;
    std::string lineText;
    bool printingActive = false;
    std::int64_t printStart = 0;
    std::int64_t printEnd = 0;

    OpenFiles files;
    SubstitutionTable substitutions;
    RecordLayout recordLayout;
};
