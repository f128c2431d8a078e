// The command line: the prepared command tail, its split into at most five tokens, and their
// classification into the file names and switches of RunState. Pure: no input, no output.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct RunState;

// A command line that breaks a rule; start-up shows "Errors in Command parameters" and goes to
// the prompts.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's arguments joined by single blanks, cut before the first CR or NUL, leading
// blanks removed and the letters a to z upper-cased. Trailing blanks stay.
std::string commandTail(const std::vector<std::string>& arguments);

// Splits at blanks and before every "/" that is not a token's first character. Throws
// CommandLineError at a sixth token.
std::vector<std::string> splitCommandTail(std::string_view tail);

// Sets inName/inGiven, defName/defGiven, outName/outGiven and parseWanted from the tokens in
// order; the first violation throws CommandLineError and leaves the earlier tokens' effects.
void classifyTokens(const std::vector<std::string>& tokens, RunState& state);
