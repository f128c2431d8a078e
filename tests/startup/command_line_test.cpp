// The command tail, the tokenizer and the classification, as tables of command lines.
#include "startup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/run_state.h"

namespace {

using Strings = std::vector<std::string>;

TEST(CommandTail, PreparesTheJoinedArguments) {
    struct Case {
        const char* description;
        Strings arguments;
        std::string tail;
    };
    const Case cases[] = {
        {"no arguments", {}, ""},
        {"blanks only", {"   ", ""}, ""},
        {"joined by single blanks, upper-cased", {"data.bin", "/d:x.def"}, "DATA.BIN /D:X.DEF"},
        {"an argument keeps its blanks", {"a  b"}, "A  B"},
        {"leading blanks removed, trailing kept", {"  a ", ""}, "A  "},
        {"only a to z change", {"\xe4\xfc-z{}"}, "\xe4\xfc-Z{}"},
        {"cut before a carriage return", {"a\rb", "c"}, "A"},
        {"a tab is kept", {"a\tb"}, "A\tB"},
    };
    for (const Case& c : cases) EXPECT_EQ(commandTail(c.arguments), c.tail) << c.description;
}

TEST(CommandTail, CutBeforeNul) {
    EXPECT_EQ(commandTail({std::string("ab\0cd", 5)}), "AB");
}

TEST(SplitCommandTail, SplitsAtBlanksAndBeforeSlashes) {
    struct Case {
        const char* tail;
        Strings tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"DATA.BIN", {"DATA.BIN"}},
        {"DATA.BIN   /P", {"DATA.BIN", "/P"}},
        {"DATA.BIN/P", {"DATA.BIN", "/P"}},
        {"/D:X.DEF/O:Y/P", {"/D:X.DEF", "/O:Y", "/P"}},
        {"A  ", {"A"}},
        {"/", {"/"}},
        {"//", {"/", "/"}},
        {"A\tB", {"A\tB"}},
        {"DIR/SUB", {"DIR", "/SUB"}},
        {"A B C D E", {"A", "B", "C", "D", "E"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandTail(c.tail), c.tokens) << c.tail;
}

TEST(SplitCommandTail, SixthTokenIsAnError) {
    EXPECT_THROW(splitCommandTail("A B C D E F"), CommandLineError);
    EXPECT_THROW(splitCommandTail("/P/P/P/P/P/P"), CommandLineError);
}

// What the classification left, in one line: I:, D: and O: with the name for each given flag,
// P for parseWanted.
std::string summary(const RunState& state) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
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
    const Case cases[] = {
        {"DATA.BIN", false, "I:DATA.BIN"},
        {"DATA.BIN /D:SALES.DEF /P", false, "I:DATA.BIN D:SALES.DEF P"},
        {"/P /O:OUT.TXT /D:X", false, "D:X O:OUT.TXT P"},
        {"/D:", false, "D:"},
        {"/O:", false, "O:"},
        {"/X", false, "I:/X"},
        {"/", false, "I:/"},
        {"/D:A:B", false, "D:A:B"},
        {"/D", true, ""},
        {"/DX", true, ""},
        {"/O=OUT", true, ""},
        {"/PX", true, ""},
        {"/P/P", true, "P"},
        {"A B", true, "I:A"},
        {"/D:X /D:Y", true, "D:X"},
        {"/O:X /O:Y", true, "O:X"},
        {"A /DX /O:Y", true, "I:A"},
        {"A/P B/D:C", true, "I:A P"},
    };
    for (const Case& c : cases) {
        RunState state;
        bool failed = false;
        try {
            classifyTokens(splitCommandTail(c.tail), state);
        } catch (const CommandLineError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.error) << c.tail;
        EXPECT_EQ(summary(state), c.state) << c.tail;
    }
}

TEST(ClassifyTokens, NamesBeforeTheViolationStay) {
    RunState state;
    EXPECT_THROW(classifyTokens(splitCommandTail("/O:OUT A B"), state), CommandLineError);
    EXPECT_EQ(state.outName, "OUT");
    EXPECT_EQ(state.inName, "A");
}

TEST(ClassifyTokens, LowerCaseSwitchesWorkThroughTheTail) {
    RunState state;
    classifyTokens(splitCommandTail(commandTail({"data.bin/p", "/d:sales.def"})), state);
    EXPECT_TRUE(state.parseWanted);
    EXPECT_EQ(state.inName, "DATA.BIN");
    EXPECT_EQ(state.defName, "SALES.DEF");
}

}  // namespace
