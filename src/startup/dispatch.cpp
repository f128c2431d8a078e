// The driver loop and the steps after the prompts: openFiles with its three entries and the
// open failure handling, the recovery menu, the definition failure handling, endOfDefinition and
// chooseWork.
#include "startup/dispatch.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "definition/definition.h"
#include "definition/definition_error.h"
#include "definition/find_reply_reader.h"
#include "startup/prompts.h"
#include "startup/streams.h"
#include "state/run_state.h"
#include "translator/translator.h"
#include "viewer/viewer.h"

namespace {

// One of the three files: the stage its failure names, its message, where the menu's R leads
// and the flag that the menu's N clears.
struct FileKind {
    RetryStage stage;
    const char* failureText;
    HandOver retry;
    bool RunState::*given;
};
constexpr FileKind inputKind{RetryStage::input, "Unable to Open Input File ", HandOver::openFromInput,
                             &RunState::inGiven};
constexpr FileKind definitionKind{RetryStage::definition, "Unable to Open Definition File ",
                                  HandOver::openFromDefinition, &RunState::defGiven};
constexpr FileKind outputKind{RetryStage::output, "Unable to Open Output File ", HandOver::openFromOutput,
                              &RunState::outGiven};

// The recovery menu after an open failure of the kind's file.
HandOver openFailureMenu(const FileKind& kind, RunState& state, Console& console) {
    console.writeText("Option (R=Retry,Q=Quit,N=New File,A=All New Files) >");
    switch (readChoice(console, "RQNA")) {
    case 'R':
        return kind.retry;
    case 'Q':
        endProgram();
    case 'N':
        state.*kind.given = false;
        return runPrompts(state);
    default:
        return allNewNames(state);
    }
}

// The open failure handling: the message (and the system's reason for after the end), then the
// end for a name from the definition file, else the menu.
HandOver openFailure(const FileKind& kind, const std::string& name, bool fromDefinition,
                     const std::exception& cause, RunState& state, Console& console) {
    console.writeText(kind.failureText);
    console.writeLine(name);
    console.reportAfterRestore("trelvix: " + name + ": " + cause.what());
    if (fromDefinition) {
        console.writeLine("from Definition File");
        endProgram(1);
    }
    if (state.standardInputData) endProgram(1);  // no menu reads a stream of data
    state.retryStage = kind.stage;
    return openFailureMenu(kind, state, console);
}

[[noreturn]] void definitionFailure(RunState& state, Console& console, const std::string& cause) {
    console.writeText("Errors in Definition File ");
    console.writeLine(state.defName);
    console.reportAfterRestore("trelvix: " + state.defName + cause);
    endProgram(1);
}

// ":LINE:COLUMN: CAUSE" for the diagnostic, the place left out when the fault has none.
std::string placeAndCause(const DefinitionFileError& e) {
    std::string text;
    if (e.line() > 0) text.append(":").append(std::to_string(e.line())).append(":").append(std::to_string(e.column()));
    return text.append(": ").append(e.what());
}

[[noreturn]] void noInputFile(Console& console) {
    console.writeLine("No Input File");
    endProgram(1);
}

[[noreturn]] void returned(const char* phase) { throw std::logic_error(std::string(phase) + " returned"); }

// The viewer needs file 1; without it (only an output name was known) there is nothing to show.
[[noreturn]] void startViewing(RunState& state, Console& console, const Phases& phases) {
    if (!state.files.input) noInputFile(console);
    makeViewable(state, console);
    phases.startViewer(state, console);
    returned("the viewer");
}

HandOver perform(HandOver step, RunState& state, Console& console, const Phases& phases) {
    switch (step) {
    case HandOver::promptInput:
        return inputStage(state, console);
    case HandOver::promptDefinition:
        return definitionStage(state, console);
    case HandOver::promptOutput:
        return outputStage(state, console);
    case HandOver::openFromInput:
    case HandOver::openFromDefinition:
    case HandOver::openFromOutput:
        return openFiles(step, state, console, phases);
    case HandOver::readDefinition:
        return readDefinitionStep(state, console, phases);
    case HandOver::endOfDefinition:
        return endOfDefinition(state, console);
    case HandOver::chooseWork:
        chooseWork(state, console, phases);
    }
    throw std::logic_error("unknown hand-over");
}

// The viewer reads its find replies with the definition reader's item rules.
void viewWithFinding(RunState& state, Console& console) { startViewer(state, console, readFindReply); }

}  // namespace

Phases programPhases() { return Phases{readDefinition, viewWithFinding, translate}; }

void runFrom(HandOver first, RunState& state, Console& console, const Phases& phases) {
    for (HandOver next = first;;) next = perform(next, state, console, phases);
}

HandOver openFiles(HandOver entry, RunState& state, Console& console, const Phases& phases) {
    if (entry == HandOver::openFromInput) {
        if (!state.inGiven && !state.defGiven && !state.outGiven) endProgram();
        if (state.inGiven && !state.files.input) {
            try {
                state.files.input = openInputNamed(state, state.inName);
            } catch (const std::exception& e) {
                return openFailure(inputKind, state.inName, state.inFromDefinition, e, state, console);
            }
        }
    }
    if (entry != HandOver::openFromOutput && state.defGiven && !state.files.definition) {
        try {
            state.files.definition = openInputNamed(state, state.defName);
        } catch (const std::exception& e) {
            return openFailure(definitionKind, state.defName, false, e, state, console);
        }
    }
    if (state.outGiven && !state.files.output) {
        try {
            state.files.output = openOutputNamed(state, state.outName);
        } catch (const std::exception& e) {
            return openFailure(outputKind, state.outName, state.outFromDefinition, e, state, console);
        }
    }
    if (state.definitionRead) return HandOver::chooseWork;
    if (!state.defGiven) startViewing(state, console, phases);  // no definition: no translation
    return HandOver::readDefinition;
}

HandOver readDefinitionStep(RunState& state, Console& console, const Phases& phases) {
    // The definition failure handling is in force until the file ends.
    try {
        phases.readDefinition(state);
    } catch (const EndOfDefinition&) {
        return HandOver::endOfDefinition;
    } catch (const DefinitionFileError& e) {
        definitionFailure(state, console, placeAndCause(e));
    } catch (const std::exception& e) {
        definitionFailure(state, console, std::string(": ") + e.what());
    }
    returned("the definition reader");
}

HandOver endOfDefinition(RunState& state, Console& console) {
    if (state.currentStatement != Statement::none) definitionFailure(state, console, placeAndCause(endedInsideStatement(state)));
    state.definitionRead = true;
    state.defGiven = false;
    // A name given on the command line or at a prompt wins over INFILE and OUTFILE.
    if (state.inName.empty()) {
        state.inName = state.defInName;
        if (state.inName.empty()) noInputFile(console);
        state.inGiven = true;
        state.inFromDefinition = true;
    }
    if (state.outName.empty()) {
        state.outName = state.defOutName;
        if (!state.outName.empty()) {
            state.outGiven = true;
            state.outFromDefinition = true;
        }
    }
    if (state.inFromDefinition) return HandOver::openFromInput;
    if (state.outFromDefinition) return HandOver::openFromOutput;
    return HandOver::chooseWork;
}

void chooseWork(RunState& state, Console& console, const Phases& phases) {
    if (!state.parseWanted) startViewing(state, console, phases);
    if (!state.files.input) noInputFile(console);
    if (!state.files.output) {
        console.writeLine("No Output File");
        endProgram(1);
    }
    interruptOnCtrlC(*state.files.input, console);
    phases.translate(state, console);
    returned("the translator");
}
