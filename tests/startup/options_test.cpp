// The "--" options as a table of command lines: what each asks for, the dump's settings, and
// the usage errors, with the file system asked through a probe that knows a few names.
#include "startup/options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Names that exist: "-h" and "--odd" are files here.
PathKind someExist(const std::string& text) {
    static const std::set<std::string> names{"-h", "--odd", "data.bin"};
    return names.count(text) != 0 ? PathKind::other : PathKind::none;
}

const char* actionName(Options::Action action) {
    switch (action) {
    case Options::Action::run: return "run";
    case Options::Action::help: return "help";
    case Options::Action::version: return "version";
    case Options::Action::dump: return "dump";
    case Options::Action::csv: return "csv";
    case Options::Action::usageError: return "usage";
    }
    return "?";
}

// The outcome in one line: the action, then the arguments left for the command line, or the
// dump's settings, or the complaint.
std::string outcome(const Strings& arguments, PathProbe probe = someExist) {
    const Options options = readOptions(arguments, probe);
    std::string text = actionName(options.action);
    for (const std::string& argument : options.arguments) text += " [" + argument + "]";
    if (options.action == Options::Action::dump) {
        const DumpRequest& d = options.dump;
        text += " " + d.name + " skip " + std::to_string(d.skip) + " length " +
                (d.length ? std::to_string(*d.length) : std::string("all")) + " W" + std::to_string(d.width) + " L" +
                std::to_string(d.sheetLength) + " P" + std::to_string(d.blockLines) + (d.formFeeds ? " ff" : "") +
                (d.crlf ? " crlf" : "");
    }
    if (options.action == Options::Action::csv && options.mbf) text += " mbf";
    if (options.action == Options::Action::usageError) text += ": " + options.complaint;
    return text;
}

TEST(Options, WhatEachCommandLineAsksFor) {
    struct Case {
        Strings arguments;
        std::string outcome;
    };
    const Case cases[] = {
        // The classic command line passes through as it was.
        {{}, "run"},
        {{"data.bin", "/D:x.def", "/O:-", "/P"}, "run [data.bin] [/D:x.def] [/O:-] [/P]"},
        {{"-"}, "run [-]"},
        {{"-x"}, "run [-x]"},
        // Help and version stand alone.
        {{"--help"}, "help"},
        {{"--version"}, "version"},
        {{"-h"}, "run [-h]"},  // a file of that name exists here
        {{"--help", "x"}, "usage: --help stands alone"},
        {{"x", "--version"}, "usage: --version stands alone"},
        {{"--HELP"}, "usage: unknown option --HELP"},
        {{"--bogus", "data.bin"}, "usage: unknown option --bogus"},
        {{"--bogus=3"}, "usage: unknown option --bogus"},
        // A "--" word that names a file is that file; "--" ends the options.
        {{"--odd"}, "run [--odd]"},
        {{"--", "--help", "--bogus"}, "run [--help] [--bogus]"},
        // The dump and its settings, as NAME=VALUE or NAME VALUE, in decimal or 0x hex.
        {{"--dump", "f"}, "dump f skip 0 length all W80 L66 P21"},
        {{"f", "--dump"}, "dump f skip 0 length all W80 L66 P21"},
        {{"--dump", "--skip=0x10", "--length", "32", "f"}, "dump f skip 16 length 32 W80 L66 P21"},
        {{"--dump", "--width=40", "--sheet=20", "--block=10", "--form-feeds", "--crlf", "f"},
         "dump f skip 0 length all W40 L20 P10 ff crlf"},
        {{"--dump", "--width", "255", "--sheet", "255", "--block", "255", "f"},
         "dump f skip 0 length all W255 L255 P255"},
        {{"--dump", "--length=0", "-"}, "dump - skip 0 length 0 W80 L66 P21"},
        {{"--dump", "--skip=9223372036854775807", "f"}, "dump f skip 9223372036854775807 length all W80 L66 P21"},
        {{"--dump", "--", "--help"}, "dump --help skip 0 length all W80 L66 P21"},
        // What the dump refuses.
        {{"--dump"}, "usage: --dump lists one file"},
        {{"--dump", "a", "b"}, "usage: --dump lists one file"},
        {{"--dump=1", "f"}, "usage: --dump takes no value"},
        {{"--dump", "--crlf=yes", "f"}, "usage: --crlf takes no value"},
        {{"--dump", "f", "--length"}, "usage: --length needs a value"},
        {{"--dump", "--width=39", "f"}, "usage: --width takes a number from 40 to 255, not \"39\""},
        {{"--dump", "--width=256", "f"}, "usage: --width takes a number from 40 to 255, not \"256\""},
        {{"--dump", "--sheet=19", "f"}, "usage: --sheet takes a number from 20 to 255, not \"19\""},
        {{"--dump", "--block=9", "f"}, "usage: --block takes a number from 10 to 255, not \"9\""},
        {{"--dump", "--skip=-1", "f"}, "usage: --skip takes a number from 0 on, not \"-1\""},
        {{"--dump", "--skip=", "f"}, "usage: --skip takes a number from 0 on, not \"\""},
        {{"--dump", "--skip=12k", "f"}, "usage: --skip takes a number from 0 on, not \"12k\""},
        {{"--dump", "--skip=0x", "f"}, "usage: --skip takes a number from 0 on, not \"0x\""},
        {{"--dump", "--length=9223372036854775808", "f"},
         "usage: --length takes a number from 0 on, not \"9223372036854775808\""},
        // The records as CSV, the arguments left for the command line's splitting.
        {{"--csv", "data.bin", "/D:orders.def"}, "csv [data.bin] [/D:orders.def]"},
        {{"data.bin", "/D:orders.def", "--mbf", "--csv"}, "csv [data.bin] [/D:orders.def] mbf"},
        {{"--mbf", "data.bin"}, "usage: --mbf goes with --csv"},
        {{"--csv=1", "data.bin"}, "usage: --csv takes no value"},
        {{"--csv", "--dump", "data.bin"}, "usage: --csv and --dump do not go together"},
        {{"--csv", "--width=40", "data.bin"}, "usage: --csv and --dump do not go together"},
        // The dump's settings without the dump.
        {{"--width=40", "data.bin"}, "usage: --width goes with --dump"},
        {{"data.bin", "--form-feeds"}, "usage: --form-feeds goes with --dump"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        EXPECT_EQ(outcome(c.arguments), c.outcome) << shown;
    }
}

TEST(Options, MinusHIsHelpWhenNoFileHasThatName) {
    EXPECT_EQ(outcome({"-h"}, [](const std::string&) { return PathKind::none; }), "help");
    EXPECT_EQ(outcome({"-h", "x"}, [](const std::string&) { return PathKind::none; }), "run [-h] [x]");
}

}  // namespace
