// The command arguments, the tokenizer with its Linux path rules, and the classification, as
// tables of command lines; the path rules run against real files in a temporary directory,
// which also stands in for "/" (the machine's own root is never looked at).
#include "startup/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "support/rooted_probe.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Tokens = std::vector<CommandToken>;

// The tests follow a command line through its stages: commandArguments cuts the argument list,
// splitCommandTail or splitArguments makes tokens, and classifyTokens writes them into a RunState.
// splitArguments asks a function what a path names, so a test can put this stub, or one to which
// everything exists, in place of linuxPathKind. Only the fixture's tests and one token-limit check
// ask the real file system. Tokens and state are mostly compared as one-line strings, so that a
// failure shows the whole result.
PathKind nothingExists(const std::string&) { return PathKind::none; }

// The tokens as one line: each in brackets, a path token marked with "=".
std::string shown(const Tokens& tokens) {
    std::string text;
    for (const CommandToken& token : tokens) text += (token.path ? "[=" : "[") + token.text + "]";
    return text;
}

TEST(CommandArguments, CutBeforeTheFirstCarriageReturnOrNul) {
    struct Case {
        Strings arguments;
        Strings kept;
    };
    // The argument that holds the cut stays, even when nothing is left of it, and those after it
    // are dropped. The explicit length 3 keeps the NUL inside the string; a plain literal would
    // end at "b" and test no cut.
    const Case cases[] = {
        {{}, {}},
        {{"a", "b"}, {"a", "b"}},
        {{"a\rb", "c"}, {"a"}},
        {{"a", std::string("b\0c", 3), "d"}, {"a", "b"}},
        {{"\r"}, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(commandArguments(c.arguments), c.kept);
}

TEST(SplitCommandTail, SplitsAtBlanksAndBeforeSlashes) {
    struct Case {
        const char* tail;
        Strings tokens;
    };
    // A slash opens a new token and stays with it, while a run of blanks only separates and leaves
    // no empty tokens. A tab is an ordinary character.
    const Case cases[] = {
        {"", {}},
        {"DATA.BIN", {"DATA.BIN"}},
        {"DATA.BIN   /P", {"DATA.BIN", "/P"}},
        {"DATA.BIN/P", {"DATA.BIN", "/P"}},
        {"/D:X.DEF/O:Y/P", {"/D:X.DEF", "/O:Y", "/P"}},
        {"A  ", {"A"}},
        {"  A", {"A"}},
        {"/", {"/"}},
        {"//", {"/", "/"}},
        {"A\tB", {"A\tB"}},
        {"DIR/SUB", {"DIR", "/SUB"}},
        {"data.bin/p", {"data.bin", "/p"}},
        {"A B C D E", {"A", "B", "C", "D", "E"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandTail(c.tail), c.tokens) << c.tail;
}

// Five tokens are the limit, whether blanks or slashes part them; the last row of the test above
// holds exactly five.
TEST(SplitCommandTail, SixthTokenIsAnError) {
    EXPECT_THROW(splitCommandTail("A B C D E F"), CommandLineError);
    EXPECT_THROW(splitCommandTail("/P/P/P/P/P/P"), CommandLineError);
}

// Where nothing exists, the arguments split as their join by single blanks does.
TEST(SplitArguments, WithoutPathsSplitAsTheJoinedTail) {
    // Empty arguments and blanks inside arguments are included because the join blurs them: the
    // second line becomes "  a   b/p" and gives a, b and /p.
    const Strings lines[] = {
        {"data.bin", "/d:x.def", "/P"},
        {"  a ", "", "b/p"},
        {"/O:OUT.TXT/P", "DATA.BIN/P"},
        {"a b", "c"},
        {"/D:X.DEF /P"},
        {"/D:", "/o:"},
    };
    for (const Strings& arguments : lines) {
        std::string joined;
        for (const std::string& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
        Tokens expected;
        for (std::string& token : splitCommandTail(joined)) expected.push_back({token, false});
        EXPECT_EQ(splitArguments(arguments, nothingExists), expected) << joined;
    }
}

TEST(SplitArguments, SixthTokenAcrossArgumentsIsAnError) {
    EXPECT_THROW(splitArguments({"a", "b", "c", "d", "e", "f"}, nothingExists), CommandLineError);
    auto onlyBinSh = [](const std::string& path) { return path == "/bin/sh" ? PathKind::other : PathKind::none; };
    EXPECT_THROW(splitArguments({"/bin/sh", "a b c d/e"}, onlyBinSh), CommandLineError);
    EXPECT_EQ(splitArguments({"a", "b", "c", "d", "e"}, nothingExists).size(), 5u);
}

// "/P" stays the switch whatever the file system holds.
TEST(SplitArguments, ExactlySlashPIsNeverAPath) {
    auto everything = [](const std::string&) { return PathKind::other; };
    EXPECT_EQ(shown(splitArguments({"/P"}, everything)), "[/P]");
    EXPECT_EQ(shown(splitArguments({"/p"}, everything)), "[/p]");
    // Shows that the stub does take effect: one more letter and the same lookup makes a path
    // token.
    EXPECT_EQ(shown(splitArguments({"/PX"}, everything)), "[=/PX]");
}

// The real probe over a small tree: the temporary directory is "/" to the command lines, with
// /bin/sh, a device-like /dev/null (a FIFO) and the current directory /work; nothing else.
class LinuxPathArguments : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work_ / "examples");
        fs::create_directories(work_ / "defs");
        fs::create_directories(work_ / "out");
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "dev");
        for (const fs::path& file : {root_ / "x", root_ / "bin" / "sh", work_ / "x", work_ / "examples" / "SAMPLE.BIN",
                                     work_ / "defs" / "conv.def", work_ / "my file.bin", work_ / "DATA.BIN"})
            std::ofstream(file) << "bytes";
        ASSERT_EQ(::mkfifo((root_ / "dev" / "null").c_str(), 0600), 0);
        previous_ = fs::current_path();
        fs::current_path(work_);
    }
    void TearDown() override { fs::current_path(previous_); }

    TempDir dir_{"trelvix-arguments"};
    const fs::path root_ = dir_.path();
    const fs::path work_ = root_ / "work";
    const PathProbe probe_ = probeRootedIn(root_);
    fs::path previous_;
};

TEST_F(LinuxPathArguments, EachArgumentGivesItsTokens) {
    const std::string blankName = "/work/my file.bin";
    struct Case {
        Strings arguments;
        std::string tokens;
    };
    const Case cases[] = {
        {{"/bin/sh"}, "[=/bin/sh]"},
        {{"examples/SAMPLE.BIN"}, "[=examples/SAMPLE.BIN]"},
        {{"./x"}, "[=./x]"},
        {{"../x"}, "[=../x]"},
        {{blankName}, "[=" + blankName + "]"},
        {{"my file.bin"}, "[=my file.bin]"},
        {{"/dev/null"}, "[=/dev/null]"},
        {{"examples"}, "[examples]"},
        {{"examples/"}, "[=examples/]"},
        {{"/D:defs/conv.def"}, "[/D:defs/conv.def]"},
        {{"/d:defs/conv.def"}, "[/d:defs/conv.def]"},
        {{"/O:out/new.bin"}, "[/O:out/new.bin]"},
        {{"/O:" + blankName}, "[/O:" + blankName + "]"},
        {{"/O:OUT.TXT/P"}, "[/O:OUT.TXT][/P]"},
        {{"/O:nodir/new.bin"}, "[/O:nodir][/new.bin]"},
        {{"/D:DATA.BIN/P"}, "[/D:DATA.BIN][/P]"},
        {{"/P"}, "[/P]"},
        {{"DATA.BIN/P"}, "[DATA.BIN][/P]"},
        {{"examples/SAMPLE.BIN/P"}, "[=examples/SAMPLE.BIN][/P]"},  // a path, then the switch
        {{"no such/file"}, "[no][such][/file]"},
        {{"/X"}, "[/X]"},  // no X in the stand-in root
        {{"./x", "/D:defs/conv.def", "/O:out/new.bin", "/p"}, "[=./x][/D:defs/conv.def][/O:out/new.bin][/p]"},
        {{"../x\r", "more"}, "[=../x]"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(splitArguments(c.arguments, probe_)), c.tokens) << c.arguments[0];
}

// The file-name layer's rules on the command line: a name found whatever its case, or with "\"
// for "/", is one path; a name that looks like a Linux path and names nothing is one too (the
// prompts then say it was not found); every form of the switches keeps its split beside them.
TEST_F(LinuxPathArguments, NamesAsTheFileNameLayerFindsThem) {
    const std::string upperRoot = (root_ / "WORK" / "EXAMPLES" / "sample.bin").string();
    struct Case {
        Strings arguments;
        std::string tokens;
    };
    const Case cases[] = {
        // Found by the name rules.
        {{"EXAMPLES/sample.bin"}, "[=EXAMPLES/sample.bin]"},
        {{"Defs/CONV.DEF"}, "[=Defs/CONV.DEF]"},
        {{upperRoot}, "[=" + upperRoot + "]"},
        {{"examples\\SAMPLE.BIN"}, "[examples\\SAMPLE.BIN]"},  // one name already
        {{"Examples/Sample.Bin/p"}, "[=Examples/Sample.Bin][/p]"},
        {{"/D:DEFS/conv.def"}, "[/D:DEFS/conv.def]"},
        {{"/O:OUT/new.bin"}, "[/O:OUT/new.bin]"},
        // Linux paths that name nothing.
        {{"./typo.bin"}, "[=./typo.bin]"},
        {{"../typo.bin"}, "[=../typo.bin]"},
        {{"sub/x.bin"}, "[=sub/x.bin]"},
        {{"/Nohome/Me/Data.Bin"}, "[=/Nohome/Me/Data.Bin]"},
        {{"./typo.bin/P"}, "[=./typo.bin][/P]"},
        {{"nosuch/typo.bin/D:x.def/P"}, "[=nosuch/typo.bin][/D:x.def][/P]"},
        // The forms of the switches, as ever.
        {{"DATA.BIN/P"}, "[DATA.BIN][/P]"},
        {{"NOSUCH.BIN/P"}, "[NOSUCH.BIN][/P]"},
        {{"/D:X.DEF/P"}, "[/D:X.DEF][/P]"},
        {{"/D:X.DEF/O:Y.OUT/P"}, "[/D:X.DEF][/O:Y.OUT][/P]"},
        {{"/O:nodir/new.bin"}, "[/O:nodir][/new.bin]"},
        {{"/X"}, "[/X]"},
        {{"/DX"}, "[/DX]"},
        {{"/P/P"}, "[/P][/P]"},
        {{"A/P B/D:C"}, "[A][/P][B][/D:C]"},
        {{"no such/file"}, "[no][such][/file]"},
        {{"a b c d/e"}, "[a][b][c][d][/e]"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(splitArguments(c.arguments, namedPathKind)), c.tokens) << c.arguments[0];
}

TEST_F(LinuxPathArguments, PathTokensAreInputNamesAsWritten) {
    RunState state;
    classifyTokens(splitArguments({"/dev/null", "/d:defs/conv.def", "/O:out/New.bin", "/p"}, probe_), state);
    EXPECT_TRUE(state.inGiven && state.defGiven && state.outGiven && state.parseWanted);
    EXPECT_EQ(state.inName, "/dev/null");
    EXPECT_EQ(state.defName, "defs/conv.def");
    EXPECT_EQ(state.outName, "out/New.bin");
}

// What the classification left, in one line: I:, D: and O: with the name for each given flag,
// P for parseWanted.
std::string summary(const RunState& state) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    // The flags decide, not the names: "/D:" gives an empty name and still shows as "D:", which
    // differs from no definition at all.
    if (state.inGiven) add("I:" + state.inName);
    if (state.defGiven) add("D:" + state.defName);
    if (state.outGiven) add("O:" + state.outName);
    if (state.parseWanted) add("P");
    return text;
}

TEST(ClassifyTokens, FillsNamesAndSwitchesOrFails) {
    struct Case {
        const char* tail;
        bool error;
        const char* state;  // on an error: the effects of the tokens before the violation
    };
    // A token beginning with /D, /O or /P in either case must be complete, so "/DX" and "/PX" are
    // errors, whereas "/X" is an input name. Only the first colon ends the switch: "/D:A:B" names
    // A:B. In "A/P B/D:C" the tokens are A, /P, B and /D:C; B is a second input name, so A and P
    // stay and C is never reached.
    const Case cases[] = {
        {"DATA.BIN", false, "I:DATA.BIN"},
        {"data.bin", false, "I:data.bin"},
        {"DATA.BIN /D:SALES.DEF /P", false, "I:DATA.BIN D:SALES.DEF P"},
        {"Data.Bin/d:Sales.Def/p", false, "I:Data.Bin D:Sales.Def P"},
        {"/P /O:OUT.TXT /D:X", false, "D:X O:OUT.TXT P"},
        {"/o:out.txt", false, "O:out.txt"},
        {"/D:", false, "D:"},
        {"/O:", false, "O:"},
        {"/X", false, "I:/X"},
        {"/", false, "I:/"},
        {"/D:A:B", false, "D:A:B"},
        {"/D", true, ""},
        {"/DX", true, ""},
        {"/O=OUT", true, ""},
        {"/PX", true, ""},
        {"/px", true, ""},
        {"/P/P", true, "P"},
        {"/p/P", true, "P"},
        {"A B", true, "I:A"},
        {"/D:X /D:Y", true, "D:X"},
        {"/d:x /D:y", true, "D:x"},
        {"/O:X /O:Y", true, "O:X"},
        {"A /DX /O:Y", true, "I:A"},
        {"A/P B/D:C", true, "I:A P"},
    };
    for (const Case& c : cases) {
        // Declared outside the try block, so that what was stored before the exception can still
        // be compared.
        RunState state;
        bool failed = false;
        try {
            classifyTokens(splitArguments({c.tail}, nothingExists), state);
        } catch (const CommandLineError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.error) << c.tail;
        EXPECT_EQ(summary(state), c.state) << c.tail;
    }
}

TEST(ClassifyTokens, NamesBeforeTheViolationStay) {
    RunState state;
    // OUT and A are stored before B, the second input name, throws; the names already stored are
    // not rolled back.
    EXPECT_THROW(classifyTokens(splitArguments({"/O:OUT", "A", "B"}, nothingExists), state), CommandLineError);
    EXPECT_EQ(state.outName, "OUT");
    EXPECT_EQ(state.inName, "A");
}

TEST(ClassifyTokens, APathTokenIsAnInputNameWhateverItBeginsWith) {
    for (const char* path : {"/dev/null", "/proc/self", "/opt/x", "/D:x/y"}) {
        RunState state;
        // The token is built by hand with its path mark set, so no file system is asked. Without
        // the mark "/D:x/y" would be a definition name.
        classifyTokens({{path, true}}, state);
        EXPECT_EQ(summary(state), std::string("I:") + path);
    }
}

}  // namespace
