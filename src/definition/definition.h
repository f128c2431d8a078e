// readDefinition: the statement loop over a definition file (file 2), filling the definition's
// fields of RunState, its record layout and its substitution table.
#pragma once

struct RunState;

// Reads file 2 from its first byte. Never returns: it ends by throwing EndOfDefinition at the
// end of the file or DefinitionFileError at the first fault.
[[noreturn]] void readDefinition(RunState& state);
