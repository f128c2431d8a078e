// The statement loop of a definition file (filled in by the definition work).
#include "definition/definition.h"

#include "definition/definition_error.h"
#include "startup/run_state.h"

void readDefinition(RunState&) { throw EndOfDefinition{}; }
