// PARSE sections: the pairs each kind of item gives, the order of the table, and every fault
// with its place. Texts start with the PARSE line (line 1).
#include "definition/parse_section.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "definition/definition_texts.h"

namespace {

// Gives the bytes as two-digit upper-case hex joined by single blanks; an empty sequence gives an
// empty text. The text built so far decides the format, so only the first byte goes without a
// leading blank. The buffer of 4 holds exactly a blank, two digits and the terminator, which
// suffices because an unsigned char never needs a third digit.
std::string hexOf(const ByteString& bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

// The pairs in table order, "41 42>43; 09>20", or the verdict when the text is not accepted.
std::string pairsOf(std::string_view body) {
    DefinitionOutcome outcome = readText("PARSE\r\n" + std::string(body) + "END\r\n");
    std::string result = verdictOf(outcome);
    // Returning the verdict in place of the list makes a failed case show the line, column and
    // cause.
    if (result != "accepted") return result;
    result.clear();
    const SubstitutionTable& table = outcome.state.substitutions;
    for (int i = 0; i < table.pairCount(); ++i) {
        // fromSeq and toSeq run in parallel, so one index names both halves of a pair. An empty
        // to-sequence leaves nothing after the ">", as in "41 42 43>".
        result += (i ? "; " : "") + hexOf(table.fromSeq[i]) + ">" + hexOf(table.toSeq[i]);
    }
    return result;
}

// The last cases fix the table order. It goes by from-sequence, compared as unsigned bytes, so 7F
// comes before 80, and a sequence comes before a longer one that begins with it: "/H41/H42" typed
// ahead of "/H41" is listed after it. Pairs with the same from-sequence are both kept, in the
// order typed.
TEST(ParseSection, PairLines) {
    struct Case {
        std::string_view body;
        std::string_view expected;
    } cases[] = {
        {"", ""},
        {"/H41/H42 , /D67\r\n", "41 42>43"},
        {"/h41,/h4a\r\n", "41>4A"},
        {"/HFF,/D255\r\n", "FF>FF"},
        {"/B11111111,/D000255\r\n", "FF>FF"},
        {"/H ,/H\r\n", "00>00"},  // no digits give the byte 0
        {"/H,/D\r\n", "00>00"},
        {"/\"abc\",/\"\"\r\n", "41 42 43>"},  // quoted text is upper-cased; empty is a deletion
        {"/\"/,\x7F\xE9 \",/H00\r\n", "2F 2C 7F E9 20>00"},
        {"\t /H41  /H42\t,\t /H43  \r\n", "41 42>43"},
        {"\r\n\t\r\n/H41,/H42\r\n\r\n  \r\n", "41>42"},
        {"/H41,/H42\n", "41>42"},  // a lone LF is enough before END
        {"/H41,/H01\r\n/H41,/H02\r\n", "41>01; 41>02"},
        {"/H41/H42,/H01\r\n/H41,/H02\r\n", "41>02; 41 42>01"},
        {"/H7F,/H01\r\n/H80,/H02\r\n/H00,/H03\r\n", "00>03; 7F>01; 80>02"},
    };
    for (const Case& c : cases) EXPECT_EQ(pairsOf(c.body), c.expected) << testing::PrintToString(c.body);
}

// Columns count from 1. A value that grows too large is placed at the digit that takes it past
// 255: "/D0300" stands at 3, then 30, then 300 at column 6. An empty from-sequence is known only
// once its items are read, yet its place is the "/" of the first item.
TEST(ParseSection, Faults) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"PARSE X\r\nEND\r\n", "1:7: line end expected after PARSE"},
        {"PARSER\r\nEND\r\n", "1:6: line end expected after PARSE"},
        {"PARSE\r\nX\r\nEND\r\n", "2:1: \"/\" or END expected at the start of a PARSE line"},
        {"PARSE\r\n  ,/H41\r\nEND\r\n", "2:3: \"/\" or END expected at the start of a PARSE line"},
        {"PARSE\r\n\x0C\r\nEND\r\n", "2:1: control character 0x0C where a line should begin"},
        {"PARSE\r\nENDE\r\n", "2:1: END expected, found ENDE"},
        {"PARSE\r\n EXIT\r\n", "2:2: END expected, found EXIT"},
        {"PARSE\r\nEND X\r\n", "2:5: line end expected after END"},
        {"PARSE\r\n/X41,/H41\r\nEND\r\n", "2:2: H, D, B or '\"' expected right after \"/\""},
        {"PARSE\r\n/ H41,/H41\r\nEND\r\n", "2:2: H, D, B or '\"' expected right after \"/\""},
        {"PARSE\r\n/H41,/ D1\r\nEND\r\n", "2:7: H, D, B or '\"' expected right after \"/\""},
        {"PARSE\r\n/H100,/H00\r\nEND\r\n", "2:5: value above 255 in /H item"},
        {"PARSE\r\n/D256,/H00\r\nEND\r\n", "2:5: value above 255 in /D item"},
        {"PARSE\r\n/D0300,/H00\r\nEND\r\n", "2:6: value above 255 in /D item"},
        {"PARSE\r\n/H41,/B100000000\r\nEND\r\n", "2:16: value above 255 in /B item"},
        {"PARSE\r\n/D1A,/H00\r\nEND\r\n", "2:4: \",\" expected after the from-sequence"},
        {"PARSE\r\n/H41 /H42\r\nEND\r\n", "2:10: \",\" expected after the from-sequence"},
        {"PARSE\r\n/\"a\tb\",/H00\r\nEND\r\n", "2:4: tab inside quoted text"},
        {"PARSE\r\n/\"ab\r\nEND\r\n", "2:5: line end inside quoted text"},
        {"PARSE\r\n/H41,/\"a\x1B\"\r\nEND\r\n", "2:9: control character 0x1B inside quoted text"},
        {"PARSE\r\n/\"\",/H00\r\nEND\r\n", "2:1: empty from-sequence"},
        {"PARSE\r\n  /\"\"/\"\" ,/H00\r\nEND\r\n", "2:3: empty from-sequence"},
        {"PARSE\r\n/H41, X\r\nEND\r\n", "2:7: \"/\" expected after the \",\""},
        {"PARSE\r\n/H41,\r\nEND\r\n", "2:6: \"/\" expected after the \",\""},
        {"PARSE\r\n/H41,/H42 X\r\nEND\r\n", "2:11: line end expected after the to-sequence"},
        {"PARSE\r\n/H41,/H42,\r\nEND\r\n", "2:10: line end expected after the to-sequence"},
        // A pair line ended by a lone LF and followed directly by another pair line.
        {"PARSE\r\n/H41,/H42\n/H43,/H44\r\nEND\r\n", "3:1: CR LF expected at the end of the pair line before"},
        {"PARSE\n/H41,/H42\n/H43,/H44\nEND\n", "3:1: CR LF expected at the end of the pair line before"},
        {"PARSE\r\n/H41,/H42\r\n", "3:1: end of file inside PARSE section"},
        {"PARSE\n/H41,/H42\nEND\n", "4:1: end of file inside PARSE section (the last line does not end in CR LF)"},
    };
    for (const Case& c : cases) EXPECT_EQ(verdict(c.text), c.expected) << testing::PrintToString(c.text);
}

// A sequence holds at most 256 bytes, whether from quoted text or from items.
TEST(ParseSection, SequenceLength) {
    std::string quoted256 = "/\"" + std::string(256, 'a') + "\"";
    DefinitionOutcome outcome = readText("PARSE\r\n" + quoted256 + "," + quoted256 + "\r\nEND\r\n");
    // ASSERT rather than EXPECT, because after a refused text the table may hold no pair and the
    // indexing below would run past its end.
    ASSERT_EQ(verdictOf(outcome), "accepted");
    EXPECT_EQ(bytesText(outcome.state.substitutions.fromSeq[0]), std::string(256, 'A'));
    EXPECT_EQ(outcome.state.substitutions.toSeq[0].size(), 256u);
    DefinitionOutcome items = readText("PARSE\r\n" + repeated("/H41 ", 256) + ",/H00\r\nEND\r\n");
    ASSERT_EQ(verdictOf(items), "accepted");
    EXPECT_EQ(bytesText(items.state.substitutions.fromSeq[0]), std::string(256, 'A'));

    // Quoted text is faulted at the byte that is too many: the slash and the quote take columns 1
    // and 2, so the 257th letter stands at 259.
    EXPECT_EQ(verdict("PARSE\r\n/\"" + std::string(257, 'a') + "\",/H00\r\nEND\r\n"),
              "2:259: sequence longer than 256 bytes");
    // Items are faulted at the "/" of the item that is too many: 256 items of 4 columns fill 1024,
    // so the 257th starts at 1025.
    EXPECT_EQ(verdict("PARSE\r\n" + repeated("/H41", 257) + ",/H00\r\nEND\r\n"),
              "2:1025: sequence longer than 256 bytes");
    // The to-sequence has the same limit; "/H00," takes 5 columns first, hence 5 + 1024 + 1 =
    // 1030.
    EXPECT_EQ(verdict("PARSE\r\n/H00," + repeated("/D65", 257) + "\r\nEND\r\n"),
              "2:1030: sequence longer than 256 bytes");
}

TEST(ParseSection, Capacity) {
    // Equal pairs are not merged, so repeating one line is enough to fill the table.
    std::string full = "PARSE\r\n" + repeated("/H41,/H42\r\n", 512);
    DefinitionOutcome outcome = readText(full + "END\r\n");
    ASSERT_EQ(verdictOf(outcome), "accepted");
    EXPECT_EQ(outcome.state.substitutions.pairCount(), 512);
    EXPECT_EQ(verdict(full + " /H43,/H44\r\nEND\r\n"), "514:2: more than 512 pairs");
}

// A fault later on a pair's line leaves the table without that pair.
TEST(ParseSection, AFaultOnTheLineStoresNoPair) {
    DefinitionOutcome outcome = readText("PARSE\r\n/H41,X\r\nEND\r\n");
    // The from-sequence has already been read when the X is met. The state can still be examined
    // because readInto fills it in place and catches the fault.
    ASSERT_TRUE(outcome.fault);
    EXPECT_EQ(outcome.state.substitutions.pairCount(), 0);
}

}  // namespace
