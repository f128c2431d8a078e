// The "--" options: the words, their values (decimal, or hexadecimal after 0x as xxd and od
// take them) and ranges, and which of them go together.
#include "startup/options.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace {

// A bare "--" is too short to count here; readOptions tests for it separately as the end of the
// options.
bool isOptionWord(std::string_view argument) { return argument.size() > 2 && argument.substr(0, 2) == "--"; }

// A number of at most `high`, written in decimal or as 0x and hexadecimal digits.
std::optional<std::int64_t> numberOf(std::string_view text, std::int64_t high) {
    int base = 10;
    // "0x" with nothing after it stays decimal, where the parse stops at the x and the text is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // The whole text must be consumed, so "12k" fails on stop != end. from_chars takes a minus
    // sign in either base, hence the test for values below zero; a number too large for 64 bits
    // comes back as an error.
    if (text.empty() || error != std::errc() || stop != end || value < 0 || value > high) return std::nullopt;
    return value;
}

// The options that take a number, with its range and where it goes.
struct NumberOption {
    std::string_view word;
    std::int64_t low;
    std::int64_t high;
};
// Doubles as the mark for "no upper bound": the range complaint then says "from 0 on" instead of
// naming a maximum.
constexpr std::int64_t anyCount = std::numeric_limits<std::int64_t>::max();
// Each word here needs its own branch in setNumber, whose final else stores whatever is left as
// blockLines.
constexpr std::array numberOptions{
    NumberOption{"--skip", 0, anyCount},
    NumberOption{"--length", 0, anyCount},
    NumberOption{"--width", 40, 255},
    NumberOption{"--sheet", 20, 255},
    NumberOption{"--block", 10, 255},
};

// Expects a word from numberOptions and a value already checked against its range; the bounds of
// 255 are what let the casts to int keep the value.
void setNumber(DumpRequest& dump, std::string_view word, std::int64_t value) {
    if (word == "--skip") {
        dump.skip = value;
    } else if (word == "--length") {
        dump.length = value;
    } else if (word == "--width") {
        dump.width = static_cast<int>(value);
    } else if (word == "--sheet") {
        dump.sheetLength = static_cast<int>(value);
    } else {
        dump.blockLines = static_cast<int>(value);
    }
}

// Starts from fresh Options, so nothing read before the fault reaches the caller.
Options refused(std::string complaint) {
    Options options;
    options.action = Options::Action::usageError;
    options.complaint = std::move(complaint);
    return options;
}

}  // namespace

std::string usageLine() {
    return "Usage: trelvix [FILE] [/D:DEFINITION] [/O:OUTPUT] [/P] | --dump [OPTIONS] FILE | --csv [--mbf] FILE "
           "/D:DEFINITION";
}

Options readOptions(const std::vector<std::string>& arguments, const PathProbe& probe) {
    Options options;
    const auto names = [&](const std::string& argument) { return probe(argument) != PathKind::none; };
    if (arguments.size() == 1) {
        const std::string& only = arguments[0];
        // A lone --help wins even over an entry of that name, while -h gives way to one and falls
        // through to the loop as a plain argument.
        if (only == "--help" || (only == "-h" && !names(only))) options.action = Options::Action::help;
        if (only == "--version") options.action = Options::Action::version;
        if (options.action != Options::Action::run) return options;
    }
    bool dump = false;
    bool csv = false;
    bool ended = false;
    std::string dumpOnly;  // the first option given that only --dump takes
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The probe is asked last, only for words that look like options, and applies to "--" too.
        // "-h" and the "/" switches pass through here unchanged.
        if (ended || !(isOptionWord(argument) || argument == "--") || names(argument)) {
            options.arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            ended = true;
            continue;
        }
        // Without "=" the position is npos and substr yields the whole argument. "--width=132"
        // splits into "--width" and "132"; "--width=" has an empty value, which is refused later
        // rather than replaced by the next argument.
        const std::size_t equals = argument.find('=');
        const std::string word = argument.substr(0, equals);
        std::optional<std::string> value;
        if (equals != std::string::npos) value = argument.substr(equals + 1);
        if (word == "--help" || word == "--version") return refused(word + " stands alone");
        if (word == "--csv" || word == "--mbf") {
            if (value) return refused(word + " takes no value");
            (word == "--csv" ? csv : options.mbf) = true;
            continue;
        }
        if (word == "--dump" || word == "--form-feeds" || word == "--crlf") {
            if (value) return refused(word + " takes no value");
            if (word == "--dump") {
                dump = true;
            } else {
                (word == "--crlf" ? options.dump.crlf : options.dump.formFeeds) = true;
                if (dumpOnly.empty()) dumpOnly = word;
            }
            continue;
        }
        const NumberOption* number = nullptr;
        for (const NumberOption& candidate : numberOptions)
            if (candidate.word == word) number = &candidate;
        if (number == nullptr) return refused("unknown option " + word);
        if (!value) {
            if (i + 1 == arguments.size()) return refused(word + " needs a value");
            // The next argument is consumed whatever it looks like, without the probe: "--width
            // --crlf" is refused because "--crlf" is no number.
            value = arguments[++i];
        }
        const std::optional<std::int64_t> read = numberOf(*value, number->high);
        // numberOf has applied the upper bound, so only the lower is left: for --width, 256
        // arrives as nothing and 39 as a number below 40, and both get the same complaint.
        if (!read || *read < number->low) {
            return refused(word + " takes a number from " + std::to_string(number->low) +
                           (number->high == anyCount ? " on" : " to " + std::to_string(number->high)) + ", not \"" +
                           *value + "\"");
        }
        // A repeated option overwrites the earlier value.
        setNumber(options.dump, word, *read);
        if (dumpOnly.empty()) dumpOnly = word;
    }
    // Combinations are judged only after the loop, so the options may come in any order.
    if (options.mbf && !csv) return refused("--mbf goes with --csv");
    if (csv) {
        if (dump || !dumpOnly.empty()) return refused("--csv and --dump do not go together");
        options.action = Options::Action::csv;
        return options;
    }
    if (!dump) {
        if (!dumpOnly.empty()) return refused(dumpOnly + " goes with --dump");
        return options;
    }
    // The count includes "/" switches, which the loop keeps among the arguments, so "--dump FILE
    // /P" is refused too.
    if (options.arguments.size() != 1) return refused("--dump lists one file");
    options.action = Options::Action::dump;
    options.dump.name = options.arguments.front();
    options.arguments.clear();
    return options;
}
