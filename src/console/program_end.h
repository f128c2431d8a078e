// The end of the program. endProgram unwinds to the program's entry, which closes every file,
// restores the terminal and exits with the status carried here. Not a std::exception, so that
// no handler of ordinary failures can swallow it.
#pragma once

struct ProgramEnd {
    int status = 0;
};

[[noreturn]] inline void endProgram(int status = 0) { throw ProgramEnd{status}; }
