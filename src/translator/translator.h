// translate: copies file 1 to file 3 with every occurrence of a from-sequence of the
// substitution table replaced by its to-sequence.
#pragma once

class Console;
struct RunState;

// Ends the program when the input is exhausted, or with a message on a failure.
[[noreturn]] void translate(RunState& state, Console& console);
