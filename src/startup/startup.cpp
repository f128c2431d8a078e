// Start-up in its fixed order: DEFPATH, the command tail, the banner, then the command line,
// whose every fault (a broken rule, or a name the file system refuses) shows "Errors in Command
// parameters" and starts the prompts from the input file, or, where standard input carries data
// and nothing may be asked, ends the program as a usage error.
#include "startup/startup.h"

#include <sys/stat.h>

#include <exception>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "startup/command_line.h"
#include "startup/linux_path.h"
#include "startup/options.h"
#include "startup/prompts.h"
#include "state/run_state.h"

namespace {

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first hand-over for a command line with tokens; throws CommandLineError.
HandOver fromCommandLine(const std::vector<CommandToken>& tokens, RunState& state) {
    classifyTokens(tokens, state);
    // A file whose name holds a wildcard, given whole: that file, not a pattern.
    if (state.inGiven && state.inName.find_first_of("*?") != std::string::npos && isRegularFile(state.inName)) {
        state.literalInName = state.inName;
    }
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
    } catch (const CommandLineError& error) {
        console.writeLine("Errors in Command parameters");
        if (state.standardInputData) {
            console.reportAfterRestore(std::string("trelvix: ") + error.what() + "; " + usageLine());
            endProgram(usageErrorStatus);
        }
        state.inGiven = state.defGiven = state.outGiven = state.parseWanted = false;
        first = runPrompts(state);
    }
    runFrom(first, state, console, phases);
}
