// The end of the program. endProgram unwinds to the program's entry, which closes every file,
// restores the terminal, writes the diagnostic (if any) to standard error and exits with the
// status carried here. Not a std::exception, so that no handler of ordinary failures can
// swallow it.
#pragma once

#include <string>
#include <utility>

// The status of every end with "*Break*": the work was not done.
constexpr int breakStatus = 130;
// What a shell shows for a process ended by SIGPIPE: the status of an end at a closed pipe.
constexpr int closedPipeStatus = 141;

struct ProgramEnd {
    int status = 0;
    std::string diagnostic;  // one line for standard error, written after the screen is restored
};

[[noreturn]] inline void endProgram(int status = 0, std::string diagnostic = {}) {
    throw ProgramEnd{status, std::move(diagnostic)};
}
