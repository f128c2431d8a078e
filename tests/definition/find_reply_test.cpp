// The find reply: text as typed, sequence literals in any mix of items with quoted text kept as
// typed, the refusals with the item at fault, and the longest pattern.
#include "definition/find_reply_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// "pattern 41 42", "refused: <message>" or "cancelled".
std::string outcomeOf(std::string_view reply) {
    const FindReply read = readFindReply(reply);
    switch (read.kind) {
    case FindReply::Kind::cancelled: return "cancelled";
    case FindReply::Kind::refused: return "refused: " + read.refusal;
    case FindReply::Kind::pattern: break;
    }
    std::string text = "pattern";
    for (unsigned char byte : read.pattern) {
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02X", byte);
        text += digits;
    }
    return text;
}

TEST(FindReply, Table) {
    struct Case {
        std::string_view reply;
        std::string_view expected;
    } cases[] = {
        {"", "cancelled"},
        // Text as typed: case, blanks, quotes and commas are the bytes themselves.
        {"Ab", "pattern 41 62"},
        {" a,\"", "pattern 20 61 2C 22"},
        {"   ", "pattern 20 20 20"},
        {"PK/H03", "pattern 50 4B 2F 48 30 33"},
        {"\x01\xE9", "pattern 01 E9"},
        // Items, each kind alone, lower-case kind letters and digits.
        {"/H41", "pattern 41"},
        {"/hff/HfF", "pattern FF FF"},
        {"/D255", "pattern FF"},
        {"/D000007", "pattern 07"},
        {"/B11111111", "pattern FF"},
        {"/b101", "pattern 05"},
        {"/H", "pattern 00"},
        {"/\"Ab c\"", "pattern 41 62 20 63"},  // quoted text keeps its letters as typed
        {"/\"/,\"", "pattern 2F 2C"},
        // Mixes, with blanks between items and after the last.
        {"/\"PK\"/H03/H04", "pattern 50 4B 03 04"},
        {"/HFF /D216  /B11111111 ", "pattern FF D8 FF"},
        {"/\"a\"/\"\"/\"b\"", "pattern 61 62"},
        // Faulty items: the message names the item.
        {"/HZZ", "refused: Not a byte sequence: /HZZ"},
        {"/\"PK\"/H03/HZZ/H04", "refused: Not a byte sequence: /HZZ"},
        {"/H100", "refused: Not a byte sequence: /H100"},
        {"/D256", "refused: Not a byte sequence: /D256"},
        {"/B100000000", "refused: Not a byte sequence: /B100000000"},
        {"/D1A", "refused: Not a byte sequence: /D1A"},
        {"/X41", "refused: Not a byte sequence: /X41"},
        {"/ H41", "refused: Not a byte sequence: / H41"},
        {"/", "refused: Not a byte sequence: /"},
        {"/H41/", "refused: Not a byte sequence: /"},
        {"/\"abc", "refused: Not a byte sequence: /\"abc"},
        {"/\"a\tb\"", "refused: Not a byte sequence: /\"a\tb\""},
        {"/\"a/b\"x", "refused: Not a byte sequence: /\"a/b\"x"},
        {"/H41 x/H42", "refused: Not a byte sequence: /H41 x"},
        {"/H41,/H42", "refused: Not a byte sequence: /H41,"},
        {"/\"\"", "refused: Not a byte sequence: /\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(outcomeOf(c.reply), c.expected) << testing::PrintToString(c.reply);
}

TEST(FindReply, LongestPatternIs255Bytes) {
    EXPECT_EQ(readFindReply(std::string(255, 'x')).pattern.size(), 255u);
    EXPECT_EQ(outcomeOf(std::string(256, 'x')), "refused: Longer than 255 bytes");
    EXPECT_EQ(readFindReply("/\"" + std::string(255, 'x') + "\"").pattern.size(), 255u);
    EXPECT_EQ(outcomeOf("/\"" + std::string(256, 'x') + "\""), "refused: Longer than 255 bytes");
    std::string items;
    for (int i = 0; i < 255; ++i) items += "/H7";
    EXPECT_EQ(readFindReply(items).pattern, ByteString(255, 7));
    EXPECT_EQ(outcomeOf(items + "/H7"), "refused: Longer than 255 bytes");
}

TEST(FindReply, RefusalFitsOneRow) {
    const std::string reply = "/H41/X" + std::string(200, 'y');
    const FindReply read = readFindReply(reply);
    ASSERT_EQ(read.kind, FindReply::Kind::refused);
    EXPECT_EQ(read.refusal, ("Not a byte sequence: /X" + std::string(200, 'y')).substr(0, 80));
}

}  // namespace
