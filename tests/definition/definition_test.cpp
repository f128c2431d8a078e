// The statement loop: the worked example, what each statement accepts and rejects, the end of
// the file inside a statement, and reading file 2 from disk.
#include "definition/definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "definition/definition_texts.h"
#include "state/files.h"
#include "support/temp_dir.h"

namespace {

// Runs whole definition texts through the reader and compares the resulting state, or the fault
// with its place, with what is expected. Texts go in from memory through readText or from a
// temporary file through readFile; both give a DefinitionOutcome, which verdictOf turns into
// "accepted" or a "line:column: message" string. This example uses all five statements and is
// shared by three tests, with expectWorkedExample holding its expected state, so a change to one
// needs a change to the other.
constexpr std::string_view workedExample =
    "INFILE = sales.dat\r\n"
    "OUTFILE = SALES.TXT\r\n"
    "VIEWMODE = HEX\r\n"
    "RECORD\r\n"
    "   ID       INTEGER\r\n"
    "   AMOUNT   DOUBLE\r\n"
    "   NAME     STRING * 20\r\n"
    "END\r\n"
    "PARSE\r\n"
    "   /H0D/H0A , /\"<BR>\"/H0D/H0A\r\n"
    "   /D9 , /\" \"\r\n"
    "   /\"OLD\" , /\"new\"\r\n"
    "   /H1A , /\"\"\r\n"
    "END\r\n";

// The ASSERTs leave this helper and not the calling test, which is enough here because its callers
// do nothing after it.
void expectWorkedExample(const RunState& state) {
    // Back to none means that the last section was closed by its END; a text that stops inside a
    // statement keeps that statement here.
    EXPECT_EQ(state.currentStatement, Statement::none);
    // The text says sales.dat: names are stored upper-cased.
    EXPECT_EQ(state.defInName, "SALES.DAT");
    EXPECT_EQ(state.defOutName, "SALES.TXT");
    EXPECT_EQ(state.viewMode, ViewMode::hex);

    const RecordLayout& layout = state.recordLayout;
    ASSERT_EQ(layout.entryCount(), 3);
    EXPECT_EQ((std::vector<std::string>{"ID", "AMOUNT", "NAME"}), layout.fieldNames);
    // Each row holds typeIndex, size and nameIndex. NAME STRING * 20 gives {10, 20, 3}: the size
    // is the declared length, and nameIndex counts from 1, so 3 means fieldNames[2].
    const int expected[3][3] = {{5, 2, 1}, {9, 8, 2}, {10, 20, 3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.entries[i].typeIndex, expected[i][0]) << "field " << i + 1;
        EXPECT_EQ(layout.entries[i].size, expected[i][1]) << "field " << i + 1;
        EXPECT_EQ(layout.entries[i].nameIndex, expected[i][2]) << "field " << i + 1;
    }

    const SubstitutionTable& table = state.substitutions;
    ASSERT_EQ(table.pairCount(), 4);
    // The pairs are expected in byte order of their from side, not in file order: the file gives
    // 0D 0A, 09, OLD, 1A, and the table holds 09, 0D 0A, 1A, OLD. Quoted text is upper-cased as
    // well, so "new" becomes NEW, and an empty quoted string gives an empty replacement.
    const std::pair<std::string_view, std::string_view> pairs[4] = {
        {"\x09", " "}, {"\r\n", "<BR>\r\n"}, {"\x1A", ""}, {"OLD", "NEW"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bytesText(table.fromSeq[i]), pairs[i].first) << "pair " << i;
        EXPECT_EQ(bytesText(table.toSeq[i]), pairs[i].second) << "pair " << i;
    }
}

TEST(Definition, WorkedExample) {
    DefinitionOutcome outcome = readText(workedExample);
    ASSERT_EQ(verdictOf(outcome), "accepted");
    // Reaching the end of the text is how an accepted reading finishes too, so end alone does not
    // mean a fault.
    ASSERT_TRUE(outcome.end);
    expectWorkedExample(outcome.state);
}

TEST(Definition, AcceptedStatements) {
    // A text without a statement leaves that statement's default: an empty name, or the mixed view
    // mode. The second case passes its length of 10 because it contains a zero byte, at which a
    // view made from the bare literal would stop.
    struct Case {
        std::string_view text;
        std::string_view inName, outName;
        ViewMode viewMode;
    } cases[] = {
        {"", "", "", ViewMode::mixed},
        {std::string_view(" \t\r\n\r\n\x01\x0C\0 ", 10), "", "", ViewMode::mixed},
        {"infile = a.bin\r\n", "A.BIN", "", ViewMode::mixed},
        {"INFILE=A.BIN\r\n", "A.BIN", "", ViewMode::mixed},
        {"INFILE\t=\tA.BIN\t\r\n", "A.BIN", "", ViewMode::mixed},
        {"  \tINFILE = A.BIN\r\n", "A.BIN", "", ViewMode::mixed},
        {"INFILE = C:\\DIR\\\"X\",Y.BIN\r\n", "C:\\DIR\\\"X\",Y.BIN", "", ViewMode::mixed},
        {"outfile = \xE9t\xE9.txt\r\n", "", "\xE9T\xE9.TXT", ViewMode::mixed},
        {"viewmode = mixed\r\n", "", "", ViewMode::mixed},
        {"VIEWMODE = ascii \r\n", "", "", ViewMode::ascii},
        {"VIEWMODE=HEX\r\n", "", "", ViewMode::hex},
        {"VIEWMODE =\tDEFINED\r\n", "", "", ViewMode::defined},
        {"OUTFILE = B\r\nPARSE\r\nEND\r\nRECORD\r\nEND\r\nINFILE = A\r\n", "A", "B", ViewMode::mixed},
        {"INFILE = A\r\n\x1A", "A", "", ViewMode::mixed},  // a trailing end-of-text mark
        {"INFILE = A\r\n\r\n\r\n   \r\n", "A", "", ViewMode::mixed},
    };
    for (const Case& c : cases) {
        DefinitionOutcome outcome = readText(c.text);
        std::string text = testing::PrintToString(c.text);
        EXPECT_EQ(verdictOf(outcome), "accepted") << text;
        EXPECT_EQ(outcome.state.defInName, c.inName) << text;
        EXPECT_EQ(outcome.state.defOutName, c.outName) << text;
        EXPECT_EQ(outcome.state.viewMode, c.viewMode) << text;
    }
}

TEST(Definition, WorkedExampleWithATrailingEndOfTextMark) {
    // The /H1A within the example is ordinary text, so the byte appended here is the one real
    // 0x1A. It must change nothing in the state.
    DefinitionOutcome outcome = readText(std::string(workedExample) + "\x1A");
    ASSERT_EQ(verdictOf(outcome), "accepted");
    expectWorkedExample(outcome.state);
}

// Every diagnostic the statement loop gives, with its place.
TEST(Definition, RejectedStatements) {
    // The column is that of the first character that does not fit. INPUT agrees with INFILE for
    // two letters and fails at 1:3, while INPUT as a whole is never reported. In the OUTFILE case
    // with a control byte, the literal is split before B because B is a hex digit and would
    // otherwise join the \x01 escape.
    struct Case {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"X", "1:1: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected"},
        {"!", "1:1: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected"},  // the first byte above a blank
        {" \t\r\n\x01 #", "2:3: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected"},
        {"\xE9", "1:1: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected"},
        {"INFILE = A\r\nINFILE = A\r\n", "2:1: INFILE given a second time"},
        {"OUTFILE = A\r\nOUTFILE = B\r\n", "2:1: OUTFILE given a second time"},
        {"VIEWMODE = HEX\r\n viewmode = HEX\r\n", "2:2: VIEWMODE given a second time"},
        {"RECORD\r\nEND\r\nRECORD\r\nEND\r\n", "3:1: RECORD given a second time"},
        {"PARSE\r\nEND\r\nPARSE\r\nEND\r\n", "3:1: PARSE given a second time"},
        {"INPUT = A.BIN\r\n", "1:3: INFILE expected"},
        {"OUTPUT = A.BIN\r\n", "1:4: OUTFILE expected"},
        {"VIEW = HEX\r\n", "1:5: VIEWMODE expected"},
        {"INFILEX = A.BIN\r\n", "1:7: \"=\" expected after INFILE"},
        {"INFILE A.BIN\r\n", "1:8: \"=\" expected after INFILE"},
        {"OUTFILE\r\n", "1:8: \"=\" expected after OUTFILE"},
        {"VIEWMODE : HEX\r\n", "1:10: \"=\" expected after VIEWMODE"},
        {"INFILE =\r\n", "1:9: file name expected after INFILE ="},
        {"OUTFILE = \x01" "B\r\n", "1:11: file name expected after OUTFILE ="},
        {"INFILE = MY FILE\r\n", "1:13: line end expected after the file name"},
        {"VIEWMODE = A\r\n", "1:13: ASCII expected"},
        {"VIEWMODE = HEXA\r\n", "1:15: line end expected after the VIEWMODE value"},
        {"VIEWMODE = MIXT\r\n", "1:15: MIXED expected"},
        {"VIEWMODE = X\r\n", "1:12: ASCII, HEX, MIXED or DEFINED expected after VIEWMODE ="},
        // LF-only lines: the first letter of the second line is passed over unexamined.
        {"INFILE = A.BIN\nOUTFILE = B.BIN\n",
         "2:2: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected (the line before does not end in CR LF)"},
        {"VIEWMODE = HEX\nINFILE = A.BIN\n",
         "2:2: INFILE, OUTFILE, VIEWMODE, RECORD or PARSE expected (the line before does not end in CR LF)"},
    };
    // Whole strings are compared, so rewording a message or moving its place by one column fails
    // here.
    for (const Case& c : cases) EXPECT_EQ(verdict(c.text), c.expected) << testing::PrintToString(c.text);
}

// The end of the file inside a statement reaches the end-of-definition step with the
// statement's number; endedInsideStatement places it at the end of the file.
TEST(Definition, EndInsideAStatement) {
    // INFILE = A.BIN has 14 characters, so its end lies at 1:15. With a lone CR or LF after it the
    // line counts as ended and the place moves to 2:1, yet the statement is still unfinished.
    struct Case {
        std::string_view text;
        Statement statement;
        std::string_view expected;
    } cases[] = {
        {"INFILE = A.BIN", Statement::infile, "1:15: end of file inside INFILE statement"},
        {"INFILE = A.BIN\r", Statement::infile, "2:1: end of file inside INFILE statement (the last line does not end in CR LF)"},
        {"INFILE = A.BIN\n", Statement::infile, "2:1: end of file inside INFILE statement (the last line does not end in CR LF)"},
        {"OUTFILE =", Statement::outfile, "1:10: end of file inside OUTFILE statement"},
        {"VIEWMODE = HEX\r", Statement::viewmode, "2:1: end of file inside VIEWMODE statement (the last line does not end in CR LF)"},
        {"INFILE = A\r\nRECORD\r\nDOUBLE\r\n", Statement::record, "4:1: end of file inside RECORD section"},
        {"PARSE\r\nEND", Statement::parse, "2:4: end of file inside PARSE section"},
        {"PARSE\r\nEND\r", Statement::parse, "3:1: end of file inside PARSE section (the last line does not end in CR LF)"},
        {"PARSE\r\n/H41,/H42\r\n", Statement::parse, "3:1: end of file inside PARSE section"},
    };
    for (const Case& c : cases) {
        DefinitionOutcome outcome = readText(c.text);
        std::string text = testing::PrintToString(c.text);
        ASSERT_TRUE(outcome.end) << text;
        EXPECT_EQ(outcome.state.currentStatement, c.statement) << text;
        EXPECT_EQ(verdictOf(outcome), c.expected) << text;
    }
    // The counterpart of the PARSE cases above: END with nothing or just a CR after it is still
    // inside the section.
    EXPECT_EQ(verdict("PARSE\r\nEND\r\n"), "accepted");  // the CR LF after END completes it
}

// File 2 read from disk, as the dispatcher starts it.
class DefinitionFile : public testing::Test {
protected:
    DefinitionOutcome readFile(std::string_view content) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading. Binary mode keeps CR and LF as given. A
        // further call overwrites the same path.
        std::ofstream(path_, std::ios::binary) << content;
        DefinitionOutcome outcome;
        outcome.state.files.definition = InputFile::open(path_.string());
        readInto(outcome, readDefinition);
        return outcome;
    }

    // Must stay declared before path_, whose initialiser calls dir_.path(): members are
    // initialised in declaration order.
    TempDir dir_{"trelvix-definition"};
    const std::filesystem::path path_ = dir_.path() / "test.def";
};

TEST_F(DefinitionFile, ReadsTheWorkedExample) {
    DefinitionOutcome outcome = readFile(workedExample);
    ASSERT_EQ(verdictOf(outcome), "accepted");
    expectWorkedExample(outcome.state);
}

// The dispatcher may place the end inside a statement from file 2 alone.
TEST_F(DefinitionFile, EndInsideAStatementFoundAgainFromTheFile) {
    for (std::string_view text : {"PARSE\r\nEND", "INFILE = A\r\nRECORD\r\nEND\r"}) {
        DefinitionOutcome outcome = readFile(text);
        ASSERT_TRUE(outcome.end) << testing::PrintToString(text);
        // The one-argument form has no EndOfDefinition to go by and must find the place from the
        // file in the state; both forms have to agree on line, column and message.
        DefinitionFileError fromFile = endedInsideStatement(outcome.state);
        DefinitionFileError fromEnd = endedInsideStatement(outcome.state, *outcome.end);
        EXPECT_EQ(fromFile.line(), fromEnd.line());
        EXPECT_EQ(fromFile.column(), fromEnd.column());
        EXPECT_STREQ(fromFile.what(), fromEnd.what());
    }
    EXPECT_EQ(verdictOf(readFile("INFILE = A\r\nRECORD\r\nEND\r")),
              "4:1: end of file inside RECORD section (the last line does not end in CR LF)");
}

TEST_F(DefinitionFile, SizeLimit) {
    EXPECT_EQ(verdictOf(readFile(std::string(32766, '\n'))), "accepted");
    EXPECT_EQ(verdictOf(readFile(std::string(32767, ' '))), "1:32768: 32767 bytes is over the limit of 32766");
    EXPECT_EQ(verdictOf(readFile(std::string(100000, ' '))), "1:32768: 100000 bytes is over the limit of 32766");
}

// A read the system refuses: the unmapped first page of the process's own memory.
TEST(DefinitionReadFailure, IsADefinitionFileErrorWithoutPlace) {
    RunState state;
    try {
        state.files.definition = InputFile::open("/proc/self/mem");
    } catch (const FileError&) {
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    }
    try {
        // Called directly and not through readInto, so that the exception itself reaches the
        // handlers below.
        readDefinition(state);
    } catch (const DefinitionFileError& fault) {
        EXPECT_EQ(fault.line(), 0);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message is left unchecked.
        EXPECT_EQ(std::string(fault.what()).rfind("read: ", 0), 0u) << fault.what();
        return;
    } catch (const EndOfDefinition&) {
    }
    // Reached when readDefinition returns normally or reports the end of the text, since the
    // expected fault returns above.
    FAIL() << "the failed read was not reported";
}

}  // namespace
