// The two ways the reading of a definition file ends: DefinitionFileError for a fault, with the
// place and cause of the first one for the diagnostic on standard error, and EndOfDefinition
// when a read finds no further byte.
#pragma once

#include <stdexcept>
#include <string>

class DefinitionFileError : public std::runtime_error {
public:
    DefinitionFileError(const std::string& cause, int line, int column)
        : std::runtime_error(cause), line_(line), column_(column) {}
    int line() const { return line_; }      // 1-based; 0 when the fault has no place
    int column() const { return column_; }  // 1-based byte column (the rule: definition_reader.h)

private:
    int line_;
    int column_;
};

// Not a std::exception: only the end-of-definition step catches it. It carries the place of
// the end (just past the last byte) so that an end inside a statement can be reported there;
// endedInsideStatement (definition.h) turns it into the DefinitionFileError to show.
struct EndOfDefinition {
    int line = 0;
    int column = 0;
    bool afterLoneLineEnd = false;  // the last byte is a CR or LF that is not part of CR LF
};
