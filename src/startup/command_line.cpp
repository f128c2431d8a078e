// The command arguments, the tokenizer with its rules for Linux paths, and the classification
// of the tokens.
#include "startup/command_line.h"

#include <cstddef>

#include "state/ascii_case.h"
#include "state/run_state.h"

namespace {

// Turns the program's arguments into file names and switches in RunState, in two passes.
// splitArguments asks the probe whether a "/" belongs to a path or begins a switch, and yields at
// most five tokens. classifyTokens then takes these in order, relying on the path mark to tell a
// name from a switch. Rule violations in either pass leave as CommandLineError.
constexpr std::size_t tokenRoom = 5;

std::string upperCasedText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upperCased(c);
    return upper;
}

bool holdsSlashOrBlank(std::string_view text) { return text.find_first_of("/ ") != std::string_view::npos; }

// The directory a new entry of the path would be made in.
std::string parentDirectory(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "/D:" or "/O:" (either case) followed by a name that exists, or that could be made in an
// existing directory.
bool isWholeSwitch(const std::string& argument, const PathProbe& probe) {
    const std::string head = upperCasedText(std::string_view(argument).substr(0, 3));
    if (head != "/D:" && head != "/O:") return false;
    const std::string name = argument.substr(3);
    if (name.empty()) return false;
    // With "out" an existing directory, /O:out/new.txt stays whole even if new.txt is absent;
    // otherwise it would be split into /O:out and /new.txt.
    return probe(name) != PathKind::none || probe(parentDirectory(name)) == PathKind::directory;
}

// "/D:NAME" or "/O:NAME": the flag must still be false and the third character a colon.
void takeSwitchName(const std::string& token, bool& given, std::string& name) {
    // Both checks come before the assignments, so a refused token changes neither flag nor name.
    // "/D:" alone passes and gives an empty name.
    if (given) throw CommandLineError("switch " + token.substr(0, 2) + " given twice");
    if (token.size() < 3 || token[2] != ':') throw CommandLineError("no colon after " + token.substr(0, 2));
    given = true;
    name = token.substr(3);
}

// A switch as classifyTokens takes it: "/D:" or "/O:" with anything after, or "/P" alone.
bool isWellFormedSwitch(std::string_view token) {
    const std::string head = upperCasedText(token.substr(0, 2));
    if (head == "/D" || head == "/O") return token.size() >= 3 && token[2] == ':';
    return head == "/P" && token.size() == 2;
}

bool isSwitchHead(std::string_view token) {
    const std::string head = upperCasedText(token.substr(0, 2));
    return head == "/D" || head == "/O" || head == "/P";
}

// The split of one argument obeys the rules on its own: at most one name, every switch well
// formed. (Switches given twice are found by the classification.)
bool splitIsSound(const std::vector<std::string>& parts) {
    int names = 0;
    for (const std::string& part : parts) {
        if (!isSwitchHead(part)) {
            ++names;
        } else if (!isWellFormedSwitch(part)) {
            return false;
        }
    }
    return names <= 1;
}

// A text that can only be meant as a path: no blank (blanks separate the parts of a command
// line written in one piece), a "/" after the first character, and no switch among its parts.
bool looksLikePath(const std::string& text) {
    if (text.find(' ') != std::string::npos || text.find('/', 1) == std::string::npos) return false;
    for (const std::string& part : splitCommandTail(text))
        if (isWellFormedSwitch(part)) return false;
    return true;
}

void append(std::vector<CommandToken>& tokens, CommandToken token) {
    if (tokens.size() == tokenRoom) throw CommandLineError("more than five tokens");
    tokens.push_back(std::move(token));
}

}  // namespace

std::vector<std::string> commandArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (const std::string& argument : arguments) {
        // The length is given because the literal would otherwise end at its NUL and only CR would
        // be searched for.
        const std::size_t cut = argument.find_first_of(std::string_view("\r\0", 2));
        kept.push_back(argument.substr(0, cut));
        if (cut != std::string::npos) break;
    }
    return kept;
}

std::vector<std::string> splitCommandTail(std::string_view tail) {
    std::vector<std::string> tokens;
    std::size_t start = tail.find_first_not_of(' ');
    while (start != std::string_view::npos && start < tail.size()) {
        // The search starts one past the token's first character, so a leading "/" does not end
        // its own token: "a/P /D:x" gives a, /P and /D:x.
        std::size_t end = tail.find_first_of(" /", start + 1);
        if (end == std::string_view::npos) end = tail.size();
        if (tokens.size() == tokenRoom) throw CommandLineError("more than five tokens");
        tokens.emplace_back(tail.substr(start, end - start));
        start = end < tail.size() && tail[end] == '/' ? end : tail.find_first_not_of(' ', end);
    }
    return tokens;
}

std::vector<CommandToken> splitArguments(const std::vector<std::string>& arguments, const PathProbe& probe) {
    std::vector<CommandToken> tokens;
    for (const std::string& argument : commandArguments(arguments)) {
        if (holdsSlashOrBlank(argument) && upperCasedText(argument) != "/P" && probe(argument) != PathKind::none) {
            append(tokens, {argument, true});
        } else if (isWholeSwitch(argument, probe)) {
            append(tokens, {argument, false});
        } else {
            std::vector<std::string> parts = splitCommandTail(argument);
            if (!splitIsSound(parts)) {
                // The switches at the end, and the text before them without its blanks.
                std::size_t first = parts.size();
                while (first > 0 && isWellFormedSwitch(parts[first - 1])) --first;
                std::size_t cut = argument.size();
                for (std::size_t i = parts.size(); i > first; --i) cut = argument.rfind(parts[i - 1], cut - 1);
                std::string prefix = argument.substr(0, cut);
                prefix.erase(prefix.find_last_not_of(' ') + 1);
                if (!prefix.empty() && (looksLikePath(prefix) || probe(prefix) != PathKind::none)) {
                    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(first));
                    append(tokens, {prefix, true});
                }
            }
            for (std::string& token : parts) append(tokens, {std::move(token), false});
        }
    }
    return tokens;
}

void classifyTokens(const std::vector<CommandToken>& tokens, RunState& state) {
    for (const CommandToken& token : tokens) {
        // A path token gets an empty head, or /data/in.bin would be read as a /D switch.
        const std::string head = token.path ? std::string() : upperCasedText(std::string_view(token.text).substr(0, 2));
        if (head == "/D") {
            takeSwitchName(token.text, state.defGiven, state.defName);
        } else if (head == "/O") {
            takeSwitchName(token.text, state.outGiven, state.outName);
        } else if (head == "/P") {
            if (state.parseWanted) throw CommandLineError("/P given twice");
            if (token.text.size() != 2) throw CommandLineError("characters after /P");
            state.parseWanted = true;
        } else {
            // A token such as /X matches no switch and lands here as the input name.
            if (state.inGiven) throw CommandLineError("a second input file name");
            state.inGiven = true;
            state.inName = token.text;
        }
    }
}
