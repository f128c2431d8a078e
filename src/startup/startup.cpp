// Start-up in its fixed order: DEFPATH, the command tail, the banner, then the command line,
// whose every fault (a broken rule, or a name the file system refuses) shows "Errors in Command
// parameters" and starts the prompts from the input file.
#include "startup/startup.h"

#include <exception>

#include "console/console.h"
#include "startup/command_line.h"
#include "startup/prompts.h"
#include "state/run_state.h"

namespace {

// The first hand-over for a command line with tokens; throws CommandLineError.
HandOver fromCommandLine(const std::vector<CommandToken>& tokens, RunState& state) {
    classifyTokens(tokens, state);
    try {
        checkDefinitionExists(state);
        checkInputExists(state);
    } catch (const std::exception& e) {
        throw CommandLineError(e.what());
    }
    return state.defNotFound || state.inNotFound ? runPrompts(state) : HandOver::openFromInput;
}

}  // namespace

std::string definitionDirectory(const char* setting) {
    std::string directory = setting != nullptr ? setting : "";
    if (!directory.empty() && directory.back() != '\\') directory += '\\';
    return directory;
}

void startProgram(RunState& state, Console& console, const std::vector<std::string>& arguments,
                  const PathProbe& probe, const char* defPathSetting, const Phases& phases) {
    state.defPath = definitionDirectory(defPathSetting);
    console.writeLine("Trelvix 1.10");
    console.writeLine("Copyright (c) 2026 The Trelvix developers");
    console.writeLine("Released under the MIT License");
    console.writeLine();
    HandOver first;
    try {
        // No token: the command line was empty or blanks only.
        const std::vector<CommandToken> tokens = splitArguments(arguments, probe);
        first = tokens.empty() ? runPrompts(state) : fromCommandLine(tokens, state);
    } catch (const CommandLineError&) {
        console.writeLine("Errors in Command parameters");
        state.inGiven = state.defGiven = state.outGiven = state.parseWanted = false;
        first = runPrompts(state);
    }
    runFrom(first, state, console, phases);
}
