// The whole way from the command line to the viewer or the translator, on a scripted console in
// a temporary directory, with stand-ins for the viewer, the translator and the definition reader
// that end the program and say which one ran.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "definition/definition_error.h"
#include "state/run_state.h"
#include "startup/startup.h"
#include "support/rooted_probe.h"
#include "support/scripted_display.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Stripped from the front of each transcript by run(), so the expected texts in the tables start
// after its closing blank line.
const char* const banner =
    "Trelvix 1.10\n"
    "Copyright (c) 2026 The Trelvix developers\n"
    "Released under the MIT License\n"
    "\n";

// What the stand-in definition reader finds in the file.
struct DefinitionScript {
    // The tables fill these four in order without naming them, as in {"", "", Statement::parse},
    // so a new field belongs at the end and with a default. An empty name stands for a definition
    // file that names none.
    std::string inName;
    std::string outName;
    // Anything but none makes the end of the file an error: with Statement::parse the program
    // reports "end of file inside PARSE section".
    Statement statementAtEnd = Statement::none;
    bool fault = false;
};
DefinitionScript definitionScript;
int definitionReads = 0;

// Which files were open when work started, as "1", "12", "13", ...
std::string openFiles(const RunState& state) {
    // The digits go in a fixed order whatever the order of opening, so "13" means input and output
    // are open and the definition is not.
    std::string open;
    if (state.files.input) open += '1';
    if (state.files.definition) open += '2';
    if (state.files.output) open += '3';
    return open;
}

// Ends by throwing on both paths: DefinitionFileError for a scripted fault, EndOfDefinition for a
// normal end. The fault is thrown before the names are stored, so a faulty script leaves the
// state's names as they were.
void standInReader(RunState& state) {
    ++definitionReads;
    // The two numbers come back as line and column in the report, "sales.def:3:7: PARSE expected".
    if (definitionScript.fault) throw DefinitionFileError("PARSE expected", 3, 7);
    state.defInName = definitionScript.inName;
    state.defOutName = definitionScript.outName;
    state.currentStatement = definitionScript.statementAtEnd;
    throw EndOfDefinition{};
}
// The text passed to endProgram travels as the diagnostic of a ProgramEnd, which run() catches and
// stores in Outcome::end. That is how a case learns which phase was reached and with which files
// open.
void standInViewer(RunState& state, Console&) { endProgram(0, "viewer " + openFiles(state)); }
void standInTranslator(RunState& state, Console&) { endProgram(0, "translator " + openFiles(state)); }

struct Outcome {
    std::string transcript;  // after the banner
    // Keeps -1 if startProgram returns without a ProgramEnd. The cases expect 0 or 1, so such a
    // return fails them.
    int status = -1;
    std::string end;      // the stand-in that ran with the files open
    std::string reports;  // the lines for standard error after the end, each ended by "\n"
    // Lives here rather than inside run() so that a test can still look at the files, names and
    // flags after the program has ended.
    RunState state;
};

class ProgramFlow : public testing::Test {
protected:
    // Builds the small tree the cases name and makes it the current directory, since the command
    // lines use relative names. The old directory is noted before the change so that TearDown can
    // go back to it.
    void SetUp() override {
        dir_.emplace("trelvix-flow");
        root_ = dir_->path();
        previous_ = fs::current_path();
        fs::current_path(root_);
        for (const char* name : {"data.bin", "other.bin", "sales.def", "defs/extra.def"}) {
            // An ofstream does not create directories, so the parent has to exist first.
            // "defs/extra.def" gives "defs"; "data.bin" has an empty parent, and "." takes its
            // place because an empty path cannot be created.
            fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
            // One byte per file is enough to open it, and one case depends on that length: the end
            // of sales.def is reported at 1:2, just after its single character.
            std::ofstream(name) << "x";
        }
        // A name that exists but is a directory, for the case that expects it to count as not
        // found.
        fs::create_directories("adir");
        definitionScript = {};
        definitionReads = 0;
    }
    // Steps out of the temporary directory before letting go of it, so the process is not left
    // standing in a directory that is gone. The table loops call this too, each time paired with a
    // SetUp.
    void TearDown() override {
        fs::current_path(previous_);
        dir_.reset();
    }

    Outcome run(std::vector<std::string> arguments, std::string_view keys, const char* defPath = nullptr) {
        ScriptedConsole s;
        // All keys are queued before the start, because nothing can type while startProgram is
        // running.
        s.display.type(keys);
        Outcome outcome;
        try {
            startProgram(outcome.state, s.console, arguments, probeRootedIn(root_), defPath,
                         Phases{standInReader, standInViewer, standInTranslator});
        } catch (const ProgramEnd& end) {
            outcome.status = end.status;
            outcome.end = end.diagnostic;
        }
        for (const std::string& line : s.console.reportsAfterRestore()) outcome.reports += line + "\n";
        std::string transcript = s.display.transcript;
        // If the transcript is shorter than the banner, substr returns what there is and the
        // comparison fails without throwing.
        EXPECT_EQ(transcript.substr(0, std::string(banner).size()), banner);
        // substr throws when its start lies beyond the end, so the start is capped at the
        // transcript's size. A run that stopped within the banner then yields an empty transcript.
        outcome.transcript = transcript.substr(std::min(transcript.size(), std::string(banner).size()));
        return outcome;
    }

    std::optional<TempDir> dir_;  // a fresh one for each SetUp, as the tables' cases need
    fs::path root_;
    fs::path previous_;
};

// The keys hold menu keys and typed lines in one string. In "nsales.def\n" the n answers the menu
// at once, without Enter, and the rest is the name typed at the prompt that follows.
struct FlowCase {
    const char* description;
    std::vector<std::string> arguments;
    const char* keys;
    const char* transcript;
    int status;
    const char* end;
};

// Uses EXPECT rather than ASSERT, so a failing case shows its transcript, status and end together
// and the loop goes on to the next case.
void expectFlow(const FlowCase& c, const Outcome& outcome) {
    EXPECT_EQ(outcome.transcript, c.transcript) << c.description;
    EXPECT_EQ(outcome.status, c.status) << c.description;
    EXPECT_EQ(outcome.end, c.end) << c.description;
}

TEST_F(ProgramFlow, CommandLinesAndPrompts) {
    // An ignored key leaves no trace in the transcript: of "xq\x1by" at the parse question, x, q
    // and Esc vanish and y appears as "Y". The status separates two ways of having no input: empty
    // answers to the prompts end with 0, while an output name alone ends with 1 and "No Input
    // File".
    const FlowCase cases[] = {
        {"a named input file opens straight away", {"data.bin"}, "", "", 0, "viewer 1"},
        {"an upper-cased name finds the lower-case file", {"DATA.BIN", "/O:NEW.TXT"}, "", "", 0, "viewer 13"},
        {"/P without a definition file views", {"data.bin/p"}, "", "", 0, "viewer 1"},
        {"a definition file and /P translate", {"data.bin", "/d:sales.def", "/o:out.txt", "/p"}, "", "", 0,
         "translator 123"},
        {"every prompt empty ends silently", {}, "\n\n", "Input File >\nDefinition File >\n", 0, ""},
        {"blanks only are an empty command line", {"  ", " "}, "\n\n", "Input File >\nDefinition File >\n", 0, ""},
        {"the prompts in order, parse question with ignored keys",
         {},
         "data.bin\nsales.def\nout.txt\nxq\x1by",
         "Input File >data.bin\nDefinition File >sales.def\nOutput File >out.txt\nParse File (Y/N)?Y\n",
         0,
         "translator 123"},
        {"n at the parse question views after the definition",
         {},
         "data.bin\nsales.def\nout.txt\nn",
         "Input File >data.bin\nDefinition File >sales.def\nOutput File >out.txt\nParse File (Y/N)?N\n",
         0,
         "viewer 123"},
        {"an empty output answer skips the parse question",
         {},
         "data.bin\nsales.def\n\n",
         "Input File >data.bin\nDefinition File >sales.def\nOutput File >\n",
         0,
         "viewer 12"},
        {"an empty definition answer skips the output prompt",
         {},
         "data.bin\n\n",
         "Input File >data.bin\nDefinition File >\n",
         0,
         "viewer 1"},
        {"a command-line error asks for every name",
         {"data.bin", "/dx"},
         "\n\n",
         "Errors in Command parameters\nInput File >\nDefinition File >\n",
         0,
         ""},
        {"a sixth token is a command-line error",
         {"a", "b", "c", "d", "e", "f"},
         "\n\n",
         "Errors in Command parameters\nInput File >\nDefinition File >\n",
         0,
         ""},
        {"a refused name on the command line is a command-line error",
         {"c:data.bin"},
         "\n\n",
         "Errors in Command parameters\nInput File >\nDefinition File >\n",
         0,
         ""},
        {"a command-line error keeps what the checks found before it",
         {"c:x", "/d:nosuch.def"},
         "\nq",
         "Errors in Command parameters\nInput File >\nDefinition File was not found-nosuch.def\n"
         "Options (Q=Quit,N=New Name,A=All New Names) >Q\n",
         0,
         ""},
        {"/P on the command line: no parse question",
         {"nosuch.bin/p"},
         "ndata.bin\nsales.def\nout.txt\n",
         "Input File was not found-nosuch.bin\nOptions (Q=Quit,N=New Name,A=All New Names) >N\n"
         "Input File >data.bin\nDefinition File >sales.def\nOutput File >out.txt\n",
         0,
         "translator 123"},
        {"a missing input name: message, N, the prompt again",
         {"nosuch.bin", ""},
         "xn" "data.bin\n\n",
         "Input File was not found-nosuch.bin\nOptions (Q=Quit,N=New Name,A=All New Names) >N\n"
         "Input File >data.bin\nDefinition File >\n",
         0,
         "viewer 1"},
        {"a missing input name: Q ends",
         {"nosuch.bin", ""},
         "q",
         "Input File was not found-nosuch.bin\nOptions (Q=Quit,N=New Name,A=All New Names) >Q\n",
         0,
         ""},
        {"only a missing definition file named: input is asked first",
         {"/d:nosuch.def"},
         "\nq",
         "Input File >\nDefinition File was not found-nosuch.def\n"
         "Options (Q=Quit,N=New Name,A=All New Names) >Q\n",
         0,
         ""},
        {"A at the definition's not-found menu asks every name again",
         {},
         "data.bin\nnosuch.def\nadata.bin\n\n",
         "Input File >data.bin\nDefinition File >nosuch.def\nDefinition File was not found-nosuch.def\n"
         "Options (Q=Quit,N=New Name,A=All New Names) >A\nInput File >data.bin\nDefinition File >\n",
         0,
         "viewer 1"},
        {"a refused name at the prompt is not found",
         {},
         "c:x\nq",
         "Input File >c:x\nInput File was not found-c:x\nOptions (Q=Quit,N=New Name,A=All New Names) >Q\n",
         0,
         ""},
        {"a directory is not found", {"adir"}, "q",
         "Input File was not found-adir\nOptions (Q=Quit,N=New Name,A=All New Names) >Q\n", 0, ""},
        {"only an output name: the file is made, then no input file",
         {"/o:made.txt"},
         "",
         "No Input File\n",
         1,
         ""},
    };
    for (const FlowCase& c : cases) {
        // The Outcome is a temporary, so its RunState is destroyed at the end of this statement,
        // before TearDown gives up the directory.
        expectFlow(c, run(c.arguments, c.keys));
        // A fresh directory for the next case, so an out.txt made by one cannot influence another.
        // The closing SetUp also balances the TearDown that the test framework runs after the last
        // case.
        TearDown();
        SetUp();
    }
}

TEST_F(ProgramFlow, OpenFailuresAndTheRecoveryMenu) {
    // "d*.bin" passes the check (data.bin matches) and cannot be opened.
    const FlowCase cases[] = {
        {"R repeats message and menu, Q ends",
         {"d*.bin"},
         "xrq",
         "Unable to Open Input File d*.bin\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >R\n"
         "Unable to Open Input File d*.bin\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >Q\n",
         0,
         ""},
        {"N asks only the failed name again",
         {"data.bin", "/d:s*.def", "/o:out.txt"},
         "nsales.def\n",
         "Unable to Open Definition File s*.def\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >N\n"
         "Definition File >sales.def\n",
         0,
         "viewer 123"},
        {"N after a failed input asks the input name only and opens from it",
         {"d*.bin", "/d:sales.def", "/o:out.txt"},
         "ndata.bin\n",
         "Unable to Open Input File d*.bin\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >N\n"
         "Input File >data.bin\n",
         0,
         "viewer 123"},
        {"N after a failed input answered empty: the definition is not asked again",
         {"d*.bin", "/d:sales.def"},
         "n\n",
         "Unable to Open Input File d*.bin\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >N\n"
         "Input File >\nNo Input File\n",
         1,
         ""},
        {"N after a failed output asks the output name and the parse question",
         {"data.bin", "/d:sales.def", "/o:nodir\\x.txt"},
         "nout.txt\ny",
         "Unable to Open Output File nodir\\x.txt\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >N\n"
         "Output File >out.txt\nParse File (Y/N)?Y\n",
         0,
         "translator 123"},
        {"N after a failed output with /P: no parse question",
         {"data.bin", "/d:sales.def", "/o:nodir\\x.txt", "/p"},
         "nout.txt\n",
         "Unable to Open Output File nodir\\x.txt\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >N\n"
         "Output File >out.txt\n",
         0,
         "translator 123"},
        {"N after a failed output answered empty leaves no output file",
         {"data.bin", "/d:sales.def", "/o:nodir\\x.txt", "/p"},
         "n\n",
         "Unable to Open Output File nodir\\x.txt\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >N\n"
         "Output File >\nNo Output File\n",
         1,
         ""},
        {"A closes everything and asks every name",
         {"data.bin", "/d:s*.def"},
         "a\n\n",
         "Unable to Open Definition File s*.def\nOption (R=Retry,Q=Quit,N=New File,A=All New Files) >A\n"
         "Input File >\nDefinition File >\n",
         0,
         ""},
    };
    for (const FlowCase& c : cases) {
        expectFlow(c, run(c.arguments, c.keys));
        TearDown();
        SetUp();
    }
}

// Each failure shown gets one line with the system's reason, however often it is retried.
TEST_F(ProgramFlow, OpenFailuresLeaveTheirReasonForStandardError) {
    // Three retries show the message four times, yet one line is reported.
    EXPECT_EQ(run({"d*.bin"}, "rrrq").reports, "trelvix: d*.bin: wildcards in a file name\n");
    // Two different failures in one run give two lines, in the order they happened: the wildcard
    // definition name is replaced through N, then the output file fails and q ends the run.
    EXPECT_EQ(run({"data.bin", "/d:s*.def", "/o:nodir\\x.txt"}, "nsales.def\nq").reports,
              "trelvix: s*.def: wildcards in a file name\n"
              "trelvix: nodir\\x.txt: open: No such file or directory\n");
    // A run whose files open at the first attempt reports nothing.
    EXPECT_EQ(run({"data.bin"}, "").reports, "");
}

TEST_F(ProgramFlow, OptionRChosenManyTimesKeepsTheStackFlat) {
    // If each retry were a nested call, 20000 of them would pile up that many levels of frames.
    // The final a and two empty answers then show that the menu still works and the program ends
    // normally.
    std::string keys(20000, 'r');
    keys += 'a';
    keys += "\n\n";
    Outcome outcome = run({"d*.bin"}, keys);
    EXPECT_EQ(outcome.status, 0);
    // Looks for the tail alone, since the full transcript repeats the message 20001 times.
    EXPECT_NE(outcome.transcript.find(">A\nInput File >\nDefinition File >\n"), std::string::npos);
}

TEST_F(ProgramFlow, OptionAChosenManyTimesKeepsTheStackFlat) {
    std::string keys;
    // One round is the menu key a, the input name d*.bin and an empty definition name, which leads
    // back to the same failure. Unlike R, this passes through the prompts again, so it tests the
    // longer way round for nesting.
    for (int i = 0; i < 5000; ++i) keys += "ad*.bin\n\n";
    keys += "q";
    Outcome outcome = run({"d*.bin"}, keys);
    EXPECT_EQ(outcome.status, 0);
    // Starts at the menu and ends with the next failure message, so the whole transcript is one
    // message, 5000 rounds and the last menu answered with Q.
    std::string round = "Option (R=Retry,Q=Quit,N=New File,A=All New Files) >A\nInput File >d*.bin\nDefinition File >\n"
                        "Unable to Open Input File d*.bin\n";
    EXPECT_NE(outcome.transcript.rfind(round), std::string::npos);
    // The exact length catches a round that was lost, doubled or printed differently, which
    // finding a single round would not.
    EXPECT_EQ(outcome.transcript.size(), std::string("Unable to Open Input File d*.bin\n").size() + 5000 * round.size() +
                                             std::string("Option (R=Retry,Q=Quit,N=New File,A=All New Files) >Q\n").size());
}

TEST_F(ProgramFlow, OptionAClosesEveryOpenFile) {
    // The output directory does not exist, so the failure comes when input and definition are
    // already open. The key a must then close both, and the two empty answers end the run with
    // nothing reopened.
    Outcome outcome = run({"data.bin", "/d:sales.def", "/o:nosuch\\out.txt"}, "a\n\n");
    EXPECT_NE(outcome.transcript.find("Unable to Open Output File nosuch\\out.txt\n"), std::string::npos);
    EXPECT_FALSE(outcome.state.files.input.has_value());
    EXPECT_FALSE(outcome.state.files.definition.has_value());
    // With the retry stage and the three given flags also cleared, nothing of the abandoned names
    // is left in the state to be taken up again.
    EXPECT_EQ(outcome.state.retryStage, RetryStage::none);
    EXPECT_FALSE(outcome.state.inGiven || outcome.state.defGiven || outcome.state.outGiven);
}

TEST_F(ProgramFlow, ASearchTheSystemKeepsFailingEndsAsNotFound) {
    // With no descriptor left the directory cannot be searched; the search is repeated a few
    // times and then counts as finding nothing, so a script never hangs.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    ScriptedConsole s;
    // The current directory holds data.bin and other.bin, so this pattern would normally match.
    // The "not found" answer can therefore come from the failing search alone.
    s.display.type("*.bin\nq");
    RunState state;
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor, so all numbers below spare are in use.
    int spare = ::dup(0);
    ASSERT_GE(spare, 0);
    struct rlimit tight = saved;
    // The limit is one more than the highest number a new descriptor may get. If 0, 1 and 2 are in
    // use, spare is 3, and a limit of 3 leaves just those three numbers, so the next open fails.
    // The soft limit alone is lowered, which lets the process raise it again afterwards.
    tight.rlim_cur = static_cast<rlim_t>(spare);  // every descriptor below the limit is taken
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Enters at the input prompt instead of going through startProgram, so there is no banner in
    // the transcript. The limit is put back straight after this call and before any check, because
    // a failed ASSERT in between would leave the rest of the test program without descriptors.
    int status = endStatusOf([&] { runFrom(HandOver::promptInput, state, s.console, programPhases()); });
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ::close(spare);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s.display.transcript,
              "Input File >*.bin\nInput File was not found-*.bin\n"
              "Options (Q=Quit,N=New Name,A=All New Names) >Q\n");
    EXPECT_EQ(s.display.escapeChecks, 3);
}

TEST_F(ProgramFlow, DefinitionFoundUnderDefPath) {
    // extra.def exists in defs and not in the current directory, so it is found through defPath or
    // not at all. The three spellings cover no separator, a closing backslash, and another letter
    // case with a closing slash.
    for (const char* defPath : {"defs", "defs\\", "DEFS/"}) {
        // The temporary string behind c_str() lives until the end of this statement, which covers
        // the whole run.
        Outcome outcome = run({"data.bin", "/d:extra.def"}, "", (root_ / defPath).string().c_str());
        EXPECT_EQ(outcome.end, "viewer 12") << defPath;
        std::string expected = (root_ / "defs").string() + "\\extra.def";
        // A backslash counts as a closing separator and a slash does not, so "DEFS/" gains one and
        // becomes "DEFS/\extra.def". The name keeps the caller's capitals although the directory
        // on disk is defs.
        if (std::string(defPath) == "DEFS/") expected = (root_ / "DEFS/").string() + "\\extra.def";
        EXPECT_EQ(outcome.state.defName, expected) << defPath;
    }
    // A null path gives an empty prefix rather than a lone backslash, which would change the name
    // it is put in front of.
    EXPECT_EQ(definitionDirectory(nullptr), "");
    EXPECT_EQ(definitionDirectory("/x"), "/x\\");
    EXPECT_EQ(definitionDirectory("/x\\"), "/x\\");
}

TEST_F(ProgramFlow, TheDefinitionFileCompletesTheNames) {
    struct Case {
        const char* description;
        std::vector<std::string> arguments;
        DefinitionScript script;
        const char* transcript;
        int status;
        const char* end;
        // Defaults to empty, so a row that leaves it out still checks that nothing was reported.
        const char* reports = "";
    };
    // A bad name from the definition file ends the run with status 1 and "from Definition File",
    // without the recovery menu. In "names given earlier win" the script's names could not be
    // opened, so reaching the translator proves they were not used.
    const Case cases[] = {
        {"INFILE and OUTFILE used when nothing else was named",
         {"/d:sales.def", "/p"},
         {"data.bin", "out.txt"},
         "",
         0,
         "translator 123"},
        {"names given earlier win",
         {"other.bin", "/d:sales.def", "/o:mine.txt", "/p"},
         {"nosuch.bin", "nosuch/out.txt"},
         "",
         0,
         "translator 123"},
        {"no input name anywhere", {"/d:sales.def"}, {"", ""}, "No Input File\n", 1, ""},
        {"INFILE names a missing file",
         {"/d:sales.def"},
         {"nosuch.bin", ""},
         "Unable to Open Input File nosuch.bin\nfrom Definition File\n",
         1,
         "",
         "trelvix: nosuch.bin: open: No such file or directory\n"},
        {"OUTFILE cannot be made",
         {"data.bin", "/d:sales.def"},
         {"", "nosuch/out.txt"},
         "Unable to Open Output File nosuch/out.txt\nfrom Definition File\n",
         1,
         "",
         "trelvix: nosuch/out.txt: open: No such file or directory\n"},
        {"translation without an output file", {"data.bin", "/d:sales.def", "/p"}, {"", ""}, "No Output File\n", 1, ""},
        {"the file ends inside a statement",
         {"data.bin", "/d:sales.def"},
         {"", "", Statement::parse},
         "Errors in Definition File sales.def\n",
         1,
         "",
         "trelvix: sales.def:1:2: end of file inside PARSE section\n"},  // the file holds one byte
        {"a fault in the definition file",
         {"data.bin", "/d:sales.def"},
         {"", "", Statement::none, true},
         "Errors in Definition File sales.def\n",
         1,
         "",
         "trelvix: sales.def:3:7: PARSE expected\n"},
    };
    for (const Case& c : cases) {
        // Has to be set anew for each case, because the SetUp at the end of the loop clears it.
        definitionScript = c.script;
        // No keys are supplied, since none of these cases should reach a prompt or a menu.
        Outcome outcome = run(c.arguments, "");
        EXPECT_EQ(outcome.transcript, c.transcript) << c.description;
        EXPECT_EQ(outcome.status, c.status) << c.description;
        EXPECT_EQ(outcome.end, c.end) << c.description;
        EXPECT_EQ(outcome.reports, c.reports) << c.description;
        // SetUp resets the count, so this holds per case: the definition file is not read a second
        // time.
        EXPECT_LE(definitionReads, 1) << c.description;
        // A failed attempt to open an input file must not create it.
        EXPECT_FALSE(fs::exists("nosuch.bin")) << c.description;
        TearDown();
        SetUp();
    }
}

}  // namespace
