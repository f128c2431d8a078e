// Reading replies: texts with quotes and commas, numbers with signs, fractions, bases,
// refusal and overflow for both widths.
#include "console/reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using Status = NumberReply::Status;
// The failing outcomes carry 0 in place of a number.
constexpr NumberReply refused{Status::refused, 0};
constexpr NumberReply overflow{Status::overflow, 0};
constexpr NumberReply value(std::int64_t v) { return {Status::accepted, v}; }

// One reply read at both widths. The columns differ where the range matters: &HFFFF is -1 in 16
// bits and 65535 in 64.
struct NumberCase {
    const char* reply;
    NumberReply at16;
    NumberReply at64;
};

TEST(NumberReply, Table) {
    // Taken from numeric_limits because -9223372036854775808 cannot be written as one literal: the
    // minus applies to a number already too large for the type.
    const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2. Rounding comes
    // before the range check, so 32767.5 becomes 32768 and overflows at 16 bits, while -32768.5
    // becomes -32768 and fits. Hex and octal digits form a bit pattern: &H8000 is -32768 at 16
    // bits, and &H10000 overflows there since it needs 17. Form is judged before size, so twenty
    // nines followed by x are refused and not reported as overflow.
    const NumberCase cases[] = {
        {"", value(0), value(0)},
        {"   \t", value(0), value(0)},
        {"17", value(17), value(17)},
        {" 17 ", value(17), value(17)},
        {"\t\n17\t ", value(17), value(17)},
        {"+17", value(17), value(17)},
        {"-17", value(-17), value(-17)},
        {"0017", value(17), value(17)},
        {"2.5", value(2), value(2)},
        {"3.5", value(4), value(4)},
        {"-0.5", value(0), value(0)},
        {"-1.5", value(-2), value(-2)},
        {"2.51", value(3), value(3)},
        {"2.500001", value(3), value(3)},
        {"2.4999", value(2), value(2)},
        {".7", value(1), value(1)},
        {"5.", value(5), value(5)},
        {"&H100", value(256), value(256)},
        {"&h1f", value(31), value(31)},
        {"&O17", value(15), value(15)},
        {"&o17", value(15), value(15)},
        {" &H10 ", value(16), value(16)},
        {"&H7FFF", value(32767), value(32767)},
        {"&HFFFF", value(-1), value(65535)},
        {"&H8000", value(-32768), value(32768)},
        {"&H10000", overflow, value(65536)},
        {"&HFFFFFFFFFFFFFFFF", overflow, value(-1)},
        {"&H7FFFFFFFFFFFFFFF", overflow, value(max64)},
        {"&H10000000000000000", overflow, overflow},
        {"&O177777", value(-1), value(65535)},
        {"32767", value(32767), value(32767)},
        {"-32768", value(-32768), value(-32768)},
        {"32768", overflow, value(32768)},
        {"40000", overflow, value(40000)},
        {"32767.5", overflow, value(32768)},
        {"-32768.5", value(-32768), value(-32768)},
        {"-32768.6", overflow, value(-32769)},
        {"9223372036854775807", overflow, value(max64)},
        {"-9223372036854775808", overflow, value(min64)},
        {"9223372036854775808", overflow, overflow},
        {"99999999999999999999999", overflow, overflow},
        {"12,5", refused, refused},
        {"12 5", refused, refused},
        {"17x", refused, refused},
        {"abc", refused, refused},
        {"-", refused, refused},
        {".", refused, refused},
        {"1E3", refused, refused},
        {"&H", refused, refused},
        {"&H1G", refused, refused},
        {"&O8", refused, refused},
        {"&X1", refused, refused},
        {"&", refused, refused},
        {"-&H10", refused, refused},
        {"99999999999999999999x", refused, refused},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(readNumberReply(c.reply, NumberWidth::bits16), c.at16) << "16-bit \"" << c.reply << '"';
        EXPECT_EQ(readNumberReply(c.reply, NumberWidth::bits64), c.at64) << "64-bit \"" << c.reply << '"';
    }
}

// nullopt stands for a refused reply, which differs from an accepted empty text.
struct TextCase {
    const char* reply;
    std::optional<std::string> text;
};

// Blanks around a reply are dropped, but those inside quotes are kept. A comma is refused unless
// quoted, even at the end. The closing quote may be missing; once it is there, only blanks may
// follow, so "a" b is refused.
TEST(TextReply, Table) {
    const TextCase cases[] = {
        {"", ""},
        {"    ", ""},
        {"DATA.BIN", "DATA.BIN"},
        {"  data.bin  ", "data.bin"},
        {"\t\ndata", "data"},
        {"two words", "two words"},
        {"two,words", std::nullopt},
        {"trailing,", std::nullopt},
        {"\"a, b\"", "a, b"},
        {"  \"quoted\"   ", "quoted"},
        {"\"  kept  \"", "  kept  "},
        {"\"open to the end", "open to the end"},
        {"\"a\" b", std::nullopt},
        {"\"a\",b", std::nullopt},
        {"\"\"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(readTextReply(c.reply), c.text) << '"' << c.reply << '"';
}

}  // namespace
