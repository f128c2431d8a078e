// readParseSection: the pair lines of a PARSE section into the SubstitutionTable. Each pair
// line is a from-sequence, ",", a to-sequence; a sequence is items /H.., /D.., /B.. or /"..".
#pragma once

#include "state/substitution_table.h"

class DefinitionReader;

// Called with currentChar on the "P" of PARSE; returns with currentChar after the CR or LF
// that ends the END line. Throws DefinitionFileError at the first fault, including a 513th pair.
void readParseSection(DefinitionReader& reader, SubstitutionTable& table);
