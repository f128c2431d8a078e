// The command tail, the tokenizer and the classification of the tokens.
#include "startup/command_line.h"

#include <algorithm>
#include <cstddef>

#include "state/ascii_case.h"
#include "state/run_state.h"

namespace {

constexpr std::size_t tokenRoom = 5;

// "/D:NAME" or "/O:NAME": the flag must still be false and the third character a colon.
void takeSwitchName(const std::string& token, bool& given, std::string& name) {
    if (given) throw CommandLineError("switch " + token.substr(0, 2) + " given twice");
    if (token.size() < 3 || token[2] != ':') throw CommandLineError("no colon after " + token.substr(0, 2));
    given = true;
    name = token.substr(3);
}

}  // namespace

std::string commandTail(const std::vector<std::string>& arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += arguments[i];
    }
    joined = joined.substr(0, joined.find_first_of(std::string_view("\r\0", 2)));
    std::string tail = joined.substr(std::min(joined.find_first_not_of(' '), joined.size()));
    for (char& c : tail) c = upperCased(c);
    return tail;
}

std::vector<std::string> splitCommandTail(std::string_view tail) {
    std::vector<std::string> tokens;
    std::size_t start = tail.find_first_not_of(' ');
    while (start != std::string_view::npos && start < tail.size()) {
        std::size_t end = tail.find_first_of(" /", start + 1);
        if (end == std::string_view::npos) end = tail.size();
        if (tokens.size() == tokenRoom) throw CommandLineError("more than five tokens");
        tokens.emplace_back(tail.substr(start, end - start));
        start = end < tail.size() && tail[end] == '/' ? end : tail.find_first_not_of(' ', end);
    }
    return tokens;
}

void classifyTokens(const std::vector<std::string>& tokens, RunState& state) {
    for (const std::string& token : tokens) {
        std::string_view head = std::string_view(token).substr(0, 2);
        if (head == "/D") {
            takeSwitchName(token, state.defGiven, state.defName);
        } else if (head == "/O") {
            takeSwitchName(token, state.outGiven, state.outName);
        } else if (head == "/P") {
            if (state.parseWanted) throw CommandLineError("/P given twice");
            if (token != "/P") throw CommandLineError("characters after /P");
            state.parseWanted = true;
        } else {
            if (state.inGiven) throw CommandLineError("a second input file name");
            state.inGiven = true;
            state.inName = token;
        }
    }
}
