// Fuzz target: the command line (arguments, split, classification) and the reading of replies as
// texts and as 16- and 64-bit numbers, with the properties each must keep for any bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/reply.h"
#include "fuzz/table_invariants.h"
#include "startup/command_line.h"
#include "state/run_state.h"

namespace {

// Drops the blank character only; tabs and other bytes stay, so they must also survive in the
// tokens this text is compared with.
std::string withoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != ' ') out += c;
    }
    return out;
}

std::string joinedByBlanks(const std::vector<std::string>& arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) joined += (i > 0 ? " " : "") + arguments[i];
    return joined;
}

// A path probe that finds no file or directory under any name, so that no token can come from the
// file system.
PathKind nothingExists(const std::string&) { return PathKind::none; }

// A CommandLineError is a valid outcome for arbitrary tokens and ends the check, since a
// half-filled state promises nothing. Another exception would escape and count as a finding. Each
// condition reads as "a name implies its flag"; a flag with an empty name is allowed.
void classify(const std::vector<CommandToken>& tokens) {
    RunState state;
    try {
        classifyTokens(tokens, state);
    } catch (const CommandLineError&) {
        return;
    }
    require(state.inGiven || state.inName.empty(), "input name without inGiven");
    require(state.defGiven || state.defName.empty(), "definition name without defGiven");
    require(state.outGiven || state.outName.empty(), "output name without outGiven");
}

// With nothing on the file system the arguments split as their join by blanks does, but for
// the Linux paths that name nothing (each the start of an argument); with a file system where
// every name exists each path token is one whole argument.
void checkCommandLine(const std::vector<std::string>& arguments, bool directoriesEverywhere) {
    const std::vector<std::string> kept = commandArguments(arguments);
    for (const std::string& argument : kept) {
        require(argument.find('\r') == std::string::npos && argument.find('\0') == std::string::npos,
                "an argument holds CR or NUL after the cut");
    }
    std::vector<CommandToken> tokens;
    try {
        tokens = splitArguments(arguments, nothingExists);
    } catch (const CommandLineError&) {
        return;
    }
    require(tokens.size() <= 5, "more than five tokens");
    std::string joined;
    for (const CommandToken& token : tokens) {
        require(!token.text.empty(), "empty token");
        require(token.text.find(' ') == std::string::npos, "token holds a blank");
        if (token.path) {
            // Where nothing exists, a path token is a Linux path that names nothing: the start of
            // one argument, with a '/' after its first character.
            require(token.text.find('/', 1) != std::string::npos, "a path token without a '/' after its start");
            const auto starts = [&](const std::string& argument) { return argument.starts_with(token.text); };
            require(std::any_of(kept.begin(), kept.end(), starts), "a path token is not the start of an argument");
        } else {
            require(token.text.find('/', 1) == std::string::npos, "token holds a '/' after its first character");
        }
        joined += token.text;
    }
    require(joined == withoutBlanks(joinedByBlanks(kept)), "tokens lose or add characters");
    classify(tokens);

    const PathProbe everywhere = [directoriesEverywhere](const std::string&) {
        return directoriesEverywhere ? PathKind::directory : PathKind::other;
    };
    try {
        tokens = splitArguments(arguments, everywhere);
    } catch (const CommandLineError&) {
        return;
    }
    require(tokens.size() <= 5, "more than five tokens");
    for (const CommandToken& token : tokens) {
        if (token.path) {
            require(std::find(kept.begin(), kept.end(), token.text) != kept.end(), "a path token is no argument");
        }
    }
    classify(tokens);
}

// Reads one reply at both widths. A reply that is not accepted must leave the value at 0, whatever
// the reason for refusing it.
void checkNumber(std::string_view reply) {
    const NumberReply narrow = readNumberReply(reply, NumberWidth::bits16);
    if (narrow.status == NumberReply::Status::accepted) {
        require(narrow.value >= -32768 && narrow.value <= 32767, "16-bit reply out of range");
    } else {
        require(narrow.value == 0, "refused reply carries a value");
    }
    const NumberReply wide = readNumberReply(reply, NumberWidth::bits64);
    // What fits 16 bits as a decimal fits 64 bits with the same value.
    if (narrow.status == NumberReply::Status::accepted && !reply.empty() &&
        reply.find('&') == std::string_view::npos) {
        // The implication runs one way: 40000 may be accepted at 64 bits and refused at 16. Empty
        // replies and those with "&" are left out, so nothing is asked of their agreement.
        require(wide.status == NumberReply::Status::accepted && wide.value == narrow.value,
                "16- and 64-bit readings of a decimal differ");
    }
}

// A reply without a text is a valid outcome; a text that is returned may be shorter than the reply
// but must not have grown.
void checkText(std::string_view reply) {
    const auto text = readTextReply(reply);
    if (text) require(text->size() <= reply.size(), "text reply longer than the reply");
}

}  // namespace

// The first number drawn picks one of three checks, and the rest of the input feeds it. Broken
// properties surface through require, so a normal return is always 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    switch (data.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        const bool directories = data.ConsumeBool();
        std::vector<std::string> arguments;
        // Each round uses up at least one byte, so the loop ends. Up to 12 arguments go well past
        // the five tokens allowed, and an argument may be empty.
        while (data.remaining_bytes() > 0 && arguments.size() < 12) {
            arguments.push_back(data.ConsumeRandomLengthString(64));
        }
        checkCommandLine(arguments, directories);
        break;
    }
    case 1: {
        // Any 64-bit value written in decimal reads back as itself.
        const auto value = data.ConsumeIntegral<std::int64_t>();
        // Only the length of this string counts; it becomes 0 to 3 blanks on either side of the
        // number.
        const std::string padding = data.ConsumeRandomLengthString(3);
        const std::string blanks(padding.size(), ' ');
        const NumberReply wide = readNumberReply(blanks + std::to_string(value) + blanks, NumberWidth::bits64);
        require(wide.status == NumberReply::Status::accepted && wide.value == value, "decimal does not read back");
        const NumberReply narrow = readNumberReply(std::to_string(value), NumberWidth::bits16);
        const bool fits = value >= -32768 && value <= 32767;
        // A value outside 16 bits must be reported as overflow and not as some other refusal:
        // 32767 is accepted, 32768 overflows.
        require(fits ? narrow.status == NumberReply::Status::accepted && narrow.value == value
                     : narrow.status == NumberReply::Status::overflow,
                "16-bit decimal reading wrong");
        break;
    }
    // The range above ends at 2, so this is the third choice. The same raw bytes go through the
    // number, text and command-line checks, the last taking them as a single argument.
    default: {
        const std::string reply = data.ConsumeRemainingBytesAsString();
        checkNumber(reply);
        checkText(reply);
        checkCommandLine({reply}, false);
        break;
    }
    }
    return 0;
}
