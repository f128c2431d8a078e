// readRecordSection: the field lines of a RECORD section into a RecordLayout, their type
// keywords looked up in the field type table of state/field_types.h.
#pragma once

#include "state/field_types.h"
#include "state/record_layout.h"

class DefinitionReader;

// Called with currentChar on the "R" of RECORD; returns with currentChar after the CR or LF
// that ends the END line. Throws DefinitionFileError at the first fault, including a 257th
// field or field name.
void readRecordSection(DefinitionReader& reader, RecordLayout& layout);
