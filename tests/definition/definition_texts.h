// Running small definition texts through readDefinitionText and describing the outcome in one
// line, so that tests are tables of texts and expected verdicts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "definition/definition.h"
#include "state/run_state.h"

struct DefinitionOutcome {
    RunState state;
    std::optional<DefinitionFileError> fault;  // raised by the reading
    std::optional<EndOfDefinition> end;        // the end of the file, otherwise
};

// Runs a reading into outcome.state and keeps how it ended.
template <typename Read>
void readInto(DefinitionOutcome& outcome, Read&& read) {
    try {
        read(outcome.state);
    } catch (const DefinitionFileError& fault) {
        outcome.fault = fault;
    } catch (const EndOfDefinition& end) {
        outcome.end = end;
    }
}

inline DefinitionOutcome readText(std::string_view text) {
    DefinitionOutcome outcome;
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    readInto(outcome, [&](RunState& state) { readDefinitionText(state, {bytes, text.size()}); });
    return outcome;
}

// The fault the dispatcher reports, raised or found at the end inside a statement.
inline std::optional<DefinitionFileError> diagnosticOf(const DefinitionOutcome& outcome) {
    if (outcome.fault) return outcome.fault;
    if (outcome.state.currentStatement != Statement::none) return endedInsideStatement(outcome.state, *outcome.end);
    return std::nullopt;
}

// "accepted", or "LINE:COLUMN: CAUSE" as the diagnostic shows it.
inline std::string verdictOf(const DefinitionOutcome& outcome) {
    auto fault = diagnosticOf(outcome);
    if (!fault) return "accepted";
    return std::to_string(fault->line()) + ":" + std::to_string(fault->column()) + ": " + fault->what();
}

inline std::string verdict(std::string_view text) { return verdictOf(readText(text)); }

inline std::string bytesText(const ByteString& bytes) { return {bytes.begin(), bytes.end()}; }

// The text repeated `count` times.
inline std::string repeated(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}
