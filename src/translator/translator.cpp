// The stream translator (filled in by the translator work).
#include "translator/translator.h"

#include "console/console.h"
#include "console/program_end.h"
#include "startup/run_state.h"

void translate(RunState&, Console&) { endProgram(); }
