// The file-name prompts in their three stages (input, definition, output with the parse
// question), the existence checks of the input and definition names, and the menus' shared
// parts: reading one option letter, and option A that starts every name afresh.
#pragma once

#include <string>
#include <string_view>

#include "startup/dispatch.h"

// Set inNotFound / defNotFound when the given name matches no regular file; the definition name
// is also looked for under defPath and then carries it. Do nothing when the name is not given.
// Throw RefusedName or NameLookupError: the calling phase decides what that means.
void checkInputExists(RunState& state);
void checkDefinitionExists(RunState& state);

// The stage at which the prompts begin, picked by retryStage.
HandOver runPrompts(const RunState& state);
HandOver inputStage(RunState& state, Console& console);
HandOver definitionStage(RunState& state, Console& console);
HandOver outputStage(RunState& state, Console& console);

// Shows the cursor and reads keys until one, upper-cased, is among the letters; echoes it with a
// line end and returns it. Other keys are ignored and not shown.
char readChoice(Console& console, std::string_view letters);
// Where standard input carries data no prompt or menu may read it: the end, status 1, with
// the reason for standard error.
[[noreturn]] void cannotAsk(Console& console, std::string reason);
// Option A of either menu: every file closed, every name to be asked again.
HandOver allNewNames(RunState& state);
