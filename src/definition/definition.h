// readDefinition: the statement loop over a definition file (file 2), filling the definition's
// fields of RunState, its record layout and its substitution table.
#pragma once

#include <span>

#include "definition/definition_error.h"

struct RunState;

// Reads file 2 from its first byte (at most 32,767 bytes are read and held). Never returns:
// it ends by throwing EndOfDefinition at the end of the file or DefinitionFileError at the
// first fault; a failed read of the file is a DefinitionFileError without a place (line 0).
// state.currentStatement tells, at the end, whether the file ended inside a statement.
[[noreturn]] void readDefinition(RunState& state);

// The same over bytes already in memory, for tests and fuzzing.
[[noreturn]] void readDefinitionText(RunState& state, std::span<const unsigned char> text);

// For the end-of-definition step: when EndOfDefinition arrives with state.currentStatement
// not 0, this is the fault to report, placed at the end of the file carried by `end`, for
// instance "2:4: end of file inside PARSE section".
DefinitionFileError endedInsideStatement(const RunState& state, const EndOfDefinition& end);
// The same for a caller that no longer holds the EndOfDefinition: it finds the end of file 2
// again (line 0 when file 2 is not open or cannot be read).
DefinitionFileError endedInsideStatement(const RunState& state);
