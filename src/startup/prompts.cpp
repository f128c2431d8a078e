// The prompts and existence checks. Each stage loops on its own prompt until it is answered or
// its menu hands over; the not-found menu returns to the stage only for option N.
#include "startup/prompts.h"

#include <optional>
#include <stdexcept>

#include "state/ascii_case.h"
#include "console/console.h"
#include "console/program_end.h"
#include "startup/dos_names.h"
#include "state/run_state.h"

namespace {

constexpr int retryPauseMs = 250;
// Without a keyboard nobody can give a failing search up, so it is given up after a few tries.
constexpr int scriptedAttempts = 3;

// The prompt failure handling: a search that the system fails is performed again. The user can
// give it up with Escape; a search given up, like a refused name, finds nothing.
template <class Check>
void checkWithRetry(Console& console, RunState& state, bool& notFound, Check check) {
    for (int attempt = 1;; ++attempt) {
        try {
            check(state);
            return;
        } catch (const RefusedName&) {
            notFound = true;
            return;
        } catch (const NameLookupError&) {
            if (console.escapeDuringRetry(retryPauseMs) || (console.scripted() && attempt >= scriptedAttempts)) {
                notFound = true;
                return;
            }
        }
    }
}

// The not-found menu: nothing for option N (the stage asks again), the hand-over for A.
std::optional<HandOver> notFoundMenu(RunState& state, Console& console) {
    console.writeText("Options (Q=Quit,N=New Name,A=All New Names) >");
    switch (readChoice(console, "QNA")) {
    case 'Q':
        endProgram();
    case 'A':
        return allNewNames(state);
    default:
        return std::nullopt;
    }
}

}  // namespace

void checkInputExists(RunState& state) {
    if (!state.inGiven) return;
    state.inNotFound = !dosFileExists(state.inName);
}

void checkDefinitionExists(RunState& state) {
    if (!state.defGiven) return;
    if (dosFileExists(state.defName)) {
        state.defNotFound = false;
        return;
    }
    std::string underDefPath = state.defPath + state.defName;
    state.defNotFound = state.defPath.empty() || !dosFileExists(underDefPath);
    if (!state.defNotFound) state.defName = underDefPath;
}

HandOver runPrompts(const RunState& state) {
    switch (state.retryStage) {
    case RetryStage::definition:
        return HandOver::promptDefinition;
    case RetryStage::output:
        return HandOver::promptOutput;
    default:
        return HandOver::promptInput;
    }
}

HandOver inputStage(RunState& state, Console& console) {
    for (;;) {
        if (state.inNotFound) {
            console.writeText("Input File was not found-");
            console.writeLine(state.inName);
            if (auto next = notFoundMenu(state, console)) return *next;
        } else if (state.inGiven) {
            break;
        }
        state.inName = console.promptLine("Input File >");
        state.inGiven = false;
        if (state.inName.empty()) break;
        state.inGiven = true;
        checkWithRetry(console, state, state.inNotFound, checkInputExists);
    }
    return state.retryStage == RetryStage::input ? HandOver::openFromInput : HandOver::promptDefinition;
}

HandOver definitionStage(RunState& state, Console& console) {
    for (;;) {
        if (state.defNotFound) {
            console.writeText("Definition File was not found-");
            console.writeLine(state.defName);
            if (auto next = notFoundMenu(state, console)) return *next;
        } else if (state.defGiven) {
            break;
        }
        state.defName = console.promptLine("Definition File >");
        state.defGiven = false;
        if (state.defName.empty()) return HandOver::openFromInput;
        state.defGiven = true;
        checkWithRetry(console, state, state.defNotFound, checkDefinitionExists);
    }
    return state.retryStage == RetryStage::definition ? HandOver::openFromDefinition : HandOver::promptOutput;
}

HandOver outputStage(RunState& state, Console& console) {
    if (!state.outGiven) {
        state.outName = console.promptLine("Output File >");
        if (state.outName.empty()) return HandOver::openFromInput;
        state.outGiven = true;
    }
    if (state.parseWanted) return HandOver::openFromInput;
    console.writeText("Parse File (Y/N)?");
    state.parseWanted = readChoice(console, "YN") == 'Y';
    return state.retryStage == RetryStage::output ? HandOver::openFromOutput : HandOver::openFromInput;
}

char readChoice(Console& console, std::string_view letters) {
    console.setCursor(std::nullopt, std::nullopt, true);
    for (;;) {
        Key key = console.readKey();  // Ctrl+Break and the end of the keys end the program there
        char letter = static_cast<char>(upperCased(key.code));
        if (key.isExtended() || letters.find(letter) == std::string_view::npos) continue;
        console.writeLine(std::string(1, letter));
        return letter;
    }
}

HandOver allNewNames(RunState& state) {
    state.files.closeAll();
    state.inGiven = state.inNotFound = false;
    state.defGiven = state.defNotFound = false;
    state.outGiven = state.parseWanted = false;
    state.retryStage = RetryStage::none;
    return HandOver::promptInput;
}
