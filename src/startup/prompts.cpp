// The prompts and existence checks. Each stage loops on its own prompt until it is answered or
// its menu hands over; the not-found menu returns to the stage only for option N.
#include "startup/prompts.h"

#include <optional>
#include <stdexcept>

#include "state/ascii_case.h"
#include "console/console.h"
#include "console/program_end.h"
#include "startup/dos_names.h"
#include "startup/streams.h"
#include "state/run_state.h"

namespace {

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
            if (console.escapeDuringRetry() || (console.scripted() && attempt >= scriptedAttempts)) {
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
    const bool literal = !state.literalInName.empty() && state.inName == state.literalInName;
    state.inNotFound = !literal && !namesStream(state, state.inName) && !dosFileExists(state.inName);
}

void checkDefinitionExists(RunState& state) {
    if (!state.defGiven) return;
    if (namesStream(state, state.defName) || dosFileExists(state.defName)) {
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

namespace {

// What tells the input stage from the definition stage: the prompt's file, the fields of that
// file, its existence check, and where the stage leads.
struct NameStage {
    std::string_view file;  // "Input File", "Definition File"
    std::string RunState::*name;
    bool RunState::*given;
    bool RunState::*notFound;
    void (*check)(RunState&);
    RetryStage retriedAt;                 // the stage whose open failed, if it is this one
    HandOver retry;                       // then the open is tried again
    HandOver next;                        // otherwise the next prompt follows
    std::optional<HandOver> emptyAnswer;  // where an empty answer leads, if not as above
};

constexpr NameStage inputNames{"Input File", &RunState::inName, &RunState::inGiven, &RunState::inNotFound,
                               checkInputExists, RetryStage::input, HandOver::openFromInput,
                               HandOver::promptDefinition, std::nullopt};
constexpr NameStage definitionNames{"Definition File", &RunState::defName, &RunState::defGiven,
                                    &RunState::defNotFound, checkDefinitionExists, RetryStage::definition,
                                    HandOver::openFromDefinition, HandOver::promptOutput, HandOver::openFromInput};

// The stage loops on its prompt until a name is found (or the answer is empty), the not-found
// menu handing over for Q and A.
HandOver nameStage(const NameStage& stage, RunState& state, Console& console) {
    std::string& name = state.*stage.name;
    bool& given = state.*stage.given;
    bool& notFound = state.*stage.notFound;
    for (;;) {
        if (notFound) {
            console.writeText(std::string(stage.file) + " was not found-");
            console.writeLine(name);
            if (state.standardInputData) cannotAsk(console, "trelvix: " + name + ": not found");
            if (auto next = notFoundMenu(state, console)) return *next;
        } else if (given) {
            break;
        }
        if (state.standardInputData) cannotAsk(console, "trelvix: no " + std::string(stage.file) + " named");
        name = console.promptLine(std::string(stage.file) + " >");
        given = false;
        if (name.empty()) {
            if (stage.emptyAnswer) return *stage.emptyAnswer;
            break;
        }
        given = true;
        checkWithRetry(console, state, notFound, stage.check);
    }
    return state.retryStage == stage.retriedAt ? stage.retry : stage.next;
}

}  // namespace

HandOver inputStage(RunState& state, Console& console) { return nameStage(inputNames, state, console); }

HandOver definitionStage(RunState& state, Console& console) { return nameStage(definitionNames, state, console); }

HandOver outputStage(RunState& state, Console& console) {
    if (state.standardInputData && !(state.outGiven && state.parseWanted)) {
        cannotAsk(console, state.outGiven ? "trelvix: no /P to answer Parse File (Y/N)?" : "trelvix: no Output File named");
    }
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

void cannotAsk(Console& console, std::string reason) {
    console.reportAfterRestore(std::move(reason) + " (standard input carries data: nothing can be asked)");
    endProgram(1);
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
