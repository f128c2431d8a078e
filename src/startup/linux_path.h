// The command line's question to the file system: what a text names when read as a Linux path,
// exactly as written (no case folding, "\" an ordinary character), or by the program's own
// file-name rules.
#pragma once

#include <string>

#include "startup/command_line.h"

// Follows symbolic links; a name the system cannot look up names nothing.
PathKind linuxPathKind(const std::string& path);

// What the text names as written, or else as the file-name layer finds it (any case, "\" and
// "/" both separators); a name the layer refuses, or a search that fails, names nothing.
PathKind namedPathKind(const std::string& text);
