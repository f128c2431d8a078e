// The viewer (filled in by the viewer work).
#include "viewer/viewer.h"

#include "console/console.h"
#include "console/program_end.h"
#include "startup/run_state.h"

void startViewer(RunState&, Console&) { endProgram(); }
