// The command line's question to the file system: what a text names when read as a Linux path,
// exactly as written (no case folding, "\" an ordinary character).
#pragma once

#include <string>

#include "startup/command_line.h"

// Follows symbolic links; a name the system cannot look up names nothing.
PathKind linuxPathKind(const std::string& path);
