// The start of the program: the definition directory from DEFPATH, the banner, the command line
// with its failure handling, the existence checks of the named files and the first hand-over.
#pragma once

#include <string>
#include <vector>

#include "startup/command_line.h"
#include "startup/dispatch.h"

// DEFPATH's value (null when it is not set) with a final "\" added when missing.
std::string definitionDirectory(const char* setting);

// Runs the program from its start until it ends by throwing ProgramEnd. The command line's
// arguments are looked up through the probe (linuxPathKind in the program).
[[noreturn]] void startProgram(RunState& state, Console& console, const std::vector<std::string>& arguments,
                               const PathProbe& probe, const char* defPathSetting, const Phases& phases);
