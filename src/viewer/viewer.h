// The viewer's entry: the screen areas, the key loop and the settings prompts.
#pragma once

class Console;
struct RunState;

// Shows file 1 and runs the key loop; ends the program when the user quits.
[[noreturn]] void startViewer(RunState& state, Console& console);
