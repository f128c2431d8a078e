// The command line: the program's arguments cut before the first CR or NUL, their split into
// at most five tokens, and the classification of the tokens into the file names and switches
// of RunState. Pure: what the file system holds is asked through the PathProbe given.
#pragma once

#include <functional>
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

// What a text, read as a Linux path, names.
enum class PathKind { none, directory, other };
using PathProbe = std::function<PathKind(const std::string& path)>;

struct CommandToken {
    std::string text;
    bool path = false;  // a whole argument (or its part before switches) taken as a path: the input name
    friend bool operator==(const CommandToken&, const CommandToken&) = default;
};

// The arguments as the command tail holds them: those before the first CR or NUL, the one
// holding it cut there.
std::vector<std::string> commandArguments(const std::vector<std::string>& arguments);

// Splits one argument at blanks and before every "/" that is not a token's first character.
// Throws CommandLineError at a sixth token.
std::vector<std::string> splitCommandTail(std::string_view tail);

// The tokens of the arguments, each argument looked at on its own: one that holds "/" or a
// blank and names an existing entry is one path token (unless it is "/P"); "/D:" or "/O:"
// followed by an existing entry or a new entry of an existing directory is one token; every
// other argument is split by splitCommandTail, unless that split breaks a rule of its own (two
// names, a malformed switch) where a path was meant: then the part before the switches at its
// end (all of it when there are none) is one path token when it names an existing entry or
// looks like a Linux path (no blank, a "/" after its first character, no switch in it), so
// that `sub/data.bin/P` is `sub/data.bin /P` and `./typo.bin` is a name that is not found.
// Case is kept. Throws CommandLineError at a sixth token.
std::vector<CommandToken> splitArguments(const std::vector<std::string>& arguments, const PathProbe& probe);

// Sets inName/inGiven, defName/defGiven, outName/outGiven and parseWanted from the tokens in
// order; switch letters in either case, names as written. The first violation throws
// CommandLineError and leaves the earlier tokens' effects.
void classifyTokens(const std::vector<CommandToken>& tokens, RunState& state);
