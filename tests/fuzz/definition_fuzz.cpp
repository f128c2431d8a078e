// Fuzz target: any bytes as a definition file. The reading must end in EndOfDefinition or a
// DefinitionFileError with a sensible place, and after a normal end the substitution table and
// the record layout must keep their invariants.
#include <cstddef>
#include <cstdint>
#include <span>

#include "definition/definition.h"
#include "definition/definition_error.h"
#include "fuzz/table_invariants.h"
#include "state/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunState state;
    try {
        readDefinitionText(state, std::span<const unsigned char>(data, size));
    } catch (const EndOfDefinition& end) {
        require(end.line >= 1 && end.column >= 1, "end of definition without a place");
        checkTable(state.substitutions);
        checkLayout(state.recordLayout);
        if (state.currentStatement != Statement::none) {
            const DefinitionFileError fault = endedInsideStatement(state, end);
            require(fault.line() >= 1, "end inside a statement without a place");
        }
        return 0;
    } catch (const DefinitionFileError& fault) {
        require(fault.line() >= 1 && fault.column() >= 1, "definition fault without a place");
        require(fault.what()[0] != '\0', "definition fault without a cause");
        // A fault may come in the middle of a section: what was stored so far stays sound.
        checkTable(state.substitutions);
        checkLayout(state.recordLayout);
        return 0;
    }
    invariantBroken("readDefinitionText returned");
}
