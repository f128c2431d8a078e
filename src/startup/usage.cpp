// The usage text (filled in by the ecosystem work).
#include "startup/usage.h"

std::string usageText() { return "Usage: trelvix [FILE] [/D:DEFINITION] [/O:OUTPUT] [/P]\n"; }
std::string versionText() { return "Trelvix 1.10\n"; }
