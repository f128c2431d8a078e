// The hand-overs between the phases after the command line: the prompts, the three opens with
// their recovery menu, the reading of the definition file and its end, and the choice between
// viewer and translator. One driver loop performs a step and takes the next hand-over from it,
// so no hand-over, however often a menu sends control back, grows the stack.
#pragma once

class Console;
struct RunState;

// The points where control resumes.
enum class HandOver {
    promptInput,  // runPrompts at the input stage
    promptDefinition,
    promptOutput,
    openFromInput,  // openFiles: the full sequence
    openFromDefinition,
    openFromOutput,
    readDefinition,
    endOfDefinition,
    chooseWork,
};

// The phases that dispatch ends in. The program uses the real ones; tests put stand-ins here.
// None of them returns: each ends by throwing (ProgramEnd, EndOfDefinition, DefinitionFileError).
struct Phases {
    void (*readDefinition)(RunState&);
    void (*startViewer)(RunState&, Console&);
    void (*translate)(RunState&, Console&);
};
Phases programPhases();

// Performs hand-overs from the given one until the program ends (by throwing ProgramEnd).
[[noreturn]] void runFrom(HandOver first, RunState& state, Console& console, const Phases& phases);

// One step each; they return the next hand-over or end the program.
HandOver openFiles(HandOver entry, RunState& state, Console& console, const Phases& phases);
HandOver readDefinitionStep(RunState& state, Console& console, const Phases& phases);
HandOver endOfDefinition(RunState& state, Console& console);
[[noreturn]] void chooseWork(RunState& state, Console& console, const Phases& phases);
