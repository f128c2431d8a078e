// The reply to "Find Field Value >" and the matcher: which field a reply names, its operator and
// literal (numbers read for the field's type, text with its padding cut), the refusals, and the
// verdict on a record's bytes for every field type, with exact integers beside floats, NaN,
// MBF, padded text and fields the end of the file cuts. firstMatch agrees with matches record
// by record.
#include "viewer/value_query.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/value_reference.h"
#include "viewer/record_screen.h"
#include "viewer_fixture.h"

namespace {

// 43 bytes: ID INTEGER (0), AMOUNT DOUBLE (2), NAME STRING * 20 (10), PRICE SINGLE (30), an
// unnamed USHORT (34), GAP STRING * 0 (35), a second ID, LONG (35), COUNT LONG (39).
RecordLayout mixed() {
    // Record's setters and the 43s further down spell these offsets out as plain numbers, so a
    // change to a field's type, size or place here has to be carried over there. ID stands twice
    // on purpose: by name only the first is found, and the second is reached as #7. GAP takes no
    // bytes, which is why it and the second ID share offset 35.
    return recordLayoutOf({{integerTypeIndex, 0, "ID"},
                           {doubleTypeIndex, 0, "AMOUNT"},
                           {stringTypeIndex, 20, "NAME"},
                           {singleTypeIndex, 0, "PRICE"},
                           {ushortTypeIndex, 0, nullptr},
                           {stringTypeIndex, 0, "GAP"},
                           {longTypeIndex, 0, "ID"},
                           {longTypeIndex, 0, "COUNT"}});
}

// The layout and the format are gone once this returns, yet the tests go on to use the reply's
// field, type and value, so a ValueReply must not lean on either of them.
ValueReply read(std::string_view reply) {
    const RecordLayout layout = mixed();
    const RecordFormat format(layout);
    return readValueReply(reply, format);
}

using Value = std::variant<std::int64_t, double, std::string>;

// Each reply goes through the reader once, and every part of the query it yields is compared. The
// replies mix upper and lower case, blanks around the operator and none at all, and names beside
// #k.
TEST(ValueReply, ReadsFieldOperatorAndValue) {
    struct Case {
        const char* reply;
        // Counted from 0, as an index into the layout's entries, while the reply counts from 1:
        // "#5>0" is field 4.
        int field;
        int offset;
        CompareOp op;
        // Which alternative is held matters as much as the number: "ID = 5" is to give an int64,
        // but "ID = 2." a double, although 2 would fit an integer.
        Value value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"ID=5", 0, 0, CompareOp::equal, std::int64_t{5}},
        {"id >= 5", 0, 0, CompareOp::greaterEqual, std::int64_t{5}},
        {"  Id<>-3  ", 0, 0, CompareOp::notEqual, std::int64_t{-3}},
        {"ID<2.5", 0, 0, CompareOp::less, 2.5},
        {"ID <= +7", 0, 0, CompareOp::lessEqual, std::int64_t{7}},
        {"ID > 1e30", 0, 0, CompareOp::greater, 1e30},
        {"ID = -0", 0, 0, CompareOp::equal, std::int64_t{0}},
        {"ID = 2.", 0, 0, CompareOp::equal, 2.0},
        {"ID = .5", 0, 0, CompareOp::equal, 0.5},
        {"ID = -9223372036854775808", 0, 0, CompareOp::equal, std::numeric_limits<std::int64_t>::min()},
        // Beyond int64: the nearest double.
        {"ID = 99999999999999999999", 0, 0, CompareOp::equal, 1e20},
        {"AMOUNT > -inf", 1, 2, CompareOp::greater, -inf},
        {"AMOUNT < Infinity", 1, 2, CompareOp::less, inf},
        {"AMOUNT = 1e400", 1, 2, CompareOp::equal, inf},
        {"AMOUNT = -1E+400", 1, 2, CompareOp::equal, -inf},
        {"AMOUNT = 1e-400", 1, 2, CompareOp::equal, 0.0},
        {"AMOUNT = 9007199254740993", 1, 2, CompareOp::equal, std::int64_t{9007199254740993}},
        // A SINGLE field's literal is the nearest binary32.
        {"PRICE = 3.2", 3, 30, CompareOp::equal, static_cast<double>(3.2f)},
        {"PRICE = 16777217", 3, 30, CompareOp::equal, 16777216.0},
        {"PRICE < 1e39", 3, 30, CompareOp::less, inf},
        {"PRICE > -1e39", 3, 30, CompareOp::greater, -inf},
        {"PRICE = 1e-50", 3, 30, CompareOp::equal, 0.0},
        {"PRICE = 1.5e-45", 3, 30, CompareOp::equal, static_cast<double>(std::numeric_limits<float>::denorm_min())},
        // Text: the rest of the reply, or between quotes; trailing blanks never count.
        {"NAME = OLD STOCK", 2, 10, CompareOp::equal, std::string("OLD STOCK")},
        {"name>=old  ", 2, 10, CompareOp::greaterEqual, std::string("old")},
        {"NAME = \"  OLD \"", 2, 10, CompareOp::equal, std::string("  OLD")},
        {"NAME <> \"\"", 2, 10, CompareOp::notEqual, std::string()},
        {"NAME = say \"hi\"", 2, 10, CompareOp::equal, std::string("say \"hi\"")},
        {"NAME = \"a\"b\"", 2, 10, CompareOp::equal, std::string("a\"b")},
        {"NAME < 5", 2, 10, CompareOp::less, std::string("5")},
        {"NAME = a=b", 2, 10, CompareOp::equal, std::string("a=b")},
        {"NAME=<x", 2, 10, CompareOp::equal, std::string("<x")},
        {"#1 = 5", 0, 0, CompareOp::equal, std::int64_t{5}},
        {"#5>0", 4, 34, CompareOp::greater, std::int64_t{0}},
        {"#7 = 1", 6, 35, CompareOp::equal, std::int64_t{1}},
        {"COUNT = -2147483648", 7, 39, CompareOp::equal, std::int64_t{-2147483648}},
    };
    // The ASSERT below leaves the whole test, so the first reply that isn't read as a query also
    // hides the results of the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const ValueReply reply = read(c.reply);
        ASSERT_EQ(reply.kind, ValueReply::Kind::query) << reply.refusal;
        EXPECT_EQ(reply.query.field, c.field);
        EXPECT_EQ(reply.query.offset, c.offset);
        // The expected type comes from the layout at the expected index, not from the case, so the
        // two can't drift apart.
        EXPECT_EQ(reply.query.type.typeIndex, mixed().entries[static_cast<std::size_t>(c.field)].typeIndex);
        EXPECT_EQ(reply.query.op, c.op);
        // Variants holding different alternatives are unequal anyway; compared on its own, the
        // index tells a wrong type from a wrong number when a case fails.
        EXPECT_EQ(reply.query.value.index(), c.value.index());
        EXPECT_EQ(reply.query.value, c.value);
        // 0.0 and -0.0 compare equal, so the sign needs its own look: "AMOUNT = 1e-400" must give
        // a positive zero.
        if (const auto* d = std::get_if<double>(&c.value)) {
            EXPECT_EQ(std::signbit(std::get<double>(reply.query.value)), std::signbit(*d));
        }
    }
}

TEST(ValueReply, LiteralsBeyondTheRangeAndNaN) {
    // Written out in digits: an infinity or a zero all the same.
    const double inf = std::numeric_limits<double>::infinity();
    // Builds the long replies from parts: "-1", 400 zeros and ".5" become "AMOUNT = -1000...0.5".
    // std::get throws if the reader gave an int64 or text, so each call also checks that the
    // literal became a double.
    const auto literal = [](std::string_view field, std::string_view before, std::size_t zeros, std::string_view after) {
        std::string reply(field);
        reply.append(" = ").append(before).append(zeros, '0').append(after);
        return std::get<double>(read(reply).query.value);
    };
    EXPECT_EQ(literal("AMOUNT", "1", 400, ""), inf);
    EXPECT_EQ(literal("AMOUNT", "-1", 400, ".5"), -inf);
    EXPECT_EQ(literal("AMOUNT", "0.", 400, "1"), 0.0);
    // Digits and exponent have to be weighed together. The digits alone are 1e-401, but with e800
    // the value is 1e399, above the largest double (about 1.8e308), hence infinity. The next line
    // is the mirror image: 1e400 times 1e-800 is 1e-400, below the smallest denormal, hence zero.
    EXPECT_EQ(literal("AMOUNT", "0.", 400, "1e800"), inf);
    EXPECT_EQ(literal("AMOUNT", "1", 400, "e-800"), 0.0);
    EXPECT_EQ(literal("PRICE", "0.", 50, "1"), 0.0);
    // 1e39 fits a double easily; it becomes infinite because PRICE is a SINGLE, whose largest
    // value is about 3.4e38. Likewise the 1e-51 above is zero only as a binary32.
    EXPECT_EQ(literal("PRICE", "1", 39, ""), inf);
    for (const char* reply : {"AMOUNT = nan", "AMOUNT = NaN", "PRICE <> -nan", "ID < nan"}) {
        // The trailing underscore keeps the variable from hiding the function read, which its own
        // initializer calls.
        const ValueReply read_ = read(reply);
        ASSERT_EQ(read_.kind, ValueReply::Kind::query) << reply;
        // NaN is unequal to itself, so an EXPECT_EQ could not check this.
        EXPECT_TRUE(std::isnan(std::get<double>(read_.query.value))) << reply;
    }
    // An underflow keeps the sign of the literal. The first is too small for a double; the second
    // is a fine double and falls to zero only when narrowed to binary32.
    EXPECT_TRUE(std::signbit(std::get<double>(read("AMOUNT = -1e-400").query.value)));
    EXPECT_TRUE(std::signbit(std::get<double>(read("PRICE = -1e-50").query.value)));
}

// A tab counts as a blank here. Cancelling is a kind of its own, apart from a refusal, which
// carries a message.
TEST(ValueReply, BlankRepliesCancel) {
    for (const char* reply : {"", " ", "  \t "}) EXPECT_EQ(read(reply).kind, ValueReply::Kind::cancelled) << reply;
}

TEST(ValueReply, RefusalsSayWhatIsWrong) {
    // Long enough that the name must be cut before it is quoted back: the refusal keeps 57 letters
    // and three dots, 60 characters in all.
    const std::string longName(200, 'Q');
    struct Case {
        // A std::string rather than a const char*, because the case with longName puts its text
        // together at run time.
        std::string reply;
        std::string refusal;
    } cases[] = {
        {"FOO = 1", "No field named FOO"},
        {"IDX = 1", "No field named IDX"},
        {longName + " = 1", "No field named " + std::string(57, 'Q') + "..."},
        {"#0 = 1", "No field #0: the fields are #1 to #8"},
        {"#9 = 1", "No field #9: the fields are #1 to #8"},
        {"#99999999999999999999 = 1", "No field #9999999999999999...: the fields are #1 to #8"},
        {"# = 1", "A field number after #: the fields are #1 to #8"},
        {"= 5", "A field name or #k first, then = <> < > <= >= and a value: ID >= 5"},
        {"5 = ID", "A field name or #k first, then = <> < > <= >= and a value: ID >= 5"},
        {"ID 5", "An operator after ID: = <> < > <= >="},
        {"ID", "An operator after ID: = <> < > <= >="},
        {"ID != 5", "An operator after ID: = <> < > <= >="},
        {"#5", "An operator after #5: = <> < > <= >="},
        {"ID =", "A value after ID ="},
        {"ID >=   ", "A value after ID >="},
        {"NAME <>", "A value after NAME <>"},
        {"ID = abc", "Not a number: abc"},
        {"ID == 5", "Not a number: = 5"},
        {"ID = \"5\"", "Not a number: \"5\""},
        {"ID = 0x10", "Not a number: 0x10"},
        {"ID = 1,5", "Not a number: 1,5"},
        {"ID = 1 5", "Not a number: 1 5"},
        {"ID = +-1", "Not a number: +-1"},
        {"ID = ++1", "Not a number: ++1"},
        {"ID = --1", "Not a number: --1"},
        {"ID = +", "Not a number: +"},
        {"ID = 1e", "Not a number: 1e"},
        {"AMOUNT = 1.5.2", "Not a number: 1.5.2"},
        {"PRICE = twelve", "Not a number: twelve"},
        {"#5 = x", "Not a number: x"},
        {"NAME = \"OLD", "A closing quote after \"OLD"},
        {"NAME = \"", "A closing quote after \""},
        {"GAP = x", "GAP has no bytes to compare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const ValueReply reply = read(c.reply);
        ASSERT_EQ(reply.kind, ValueReply::Kind::refused);
        // The wording is compared in full, so a change to a message, to the operator list or to
        // the number of fields in mixed() has to be made in the table too.
        EXPECT_EQ(reply.refusal, c.refusal);
        // The limit holds however long the reply was. The case with longName comes to 15 + 57 + 3
        // = 75 characters.
        EXPECT_LE(reply.refusal.size(), 80u);
    }
}

TEST(ValueReply, TheFirstFieldOfANameAndAnyFieldByNumber) {
    // A layout whose only fields are unnamed is still found by number.
    const RecordLayout unnamed = recordLayoutOf({{longTypeIndex, 0, nullptr}, {hexTypeIndex, 0, nullptr}});
    const RecordFormat format(unnamed);
    // #2 counts from 1 and so is index 1; the LONG before it takes 4 bytes, which puts it at
    // offset 4.
    const ValueReply byNumber = readValueReply("#2 = 128", format);
    ASSERT_EQ(byNumber.kind, ValueReply::Kind::query);
    EXPECT_EQ(byNumber.query.field, 1);
    EXPECT_EQ(byNumber.query.offset, 4);
    EXPECT_EQ(readValueReply("A = 1", format).refusal, "No field named A");
    // mixed() has an ID at index 0 and another at index 6, and the name alone must settle on the
    // earlier one.
    EXPECT_EQ(read("ID = 1").query.field, 0);
}

// The bytes of one record of mixed(), zeros but for what is set, cut to `length` when given.
class Record {
public:
    // The zeros are themselves values the cases rely on: an untouched number field reads as 0, and
    // an untouched NAME as empty text, since zero bytes at the end count as padding.
    Record() : bytes_(43, 0) {}
    Record& id(std::int16_t v) { return put(0, v); }
    Record& amount(double v) { return put(2, v); }
    Record& name(std::string_view text) {
        // Text past 20 bytes is dropped so that it can't run into PRICE. Shorter text gets no
        // blanks added; the zeros already there follow it.
        std::memcpy(bytes_.data() + 10, text.data(), std::min<std::size_t>(text.size(), 20));
        return *this;
    }
    Record& price(float v) { return put(30, v); }
    // For fields without a setter (34 is #5, 35 is #7) and for bit patterns such as MBF numbers.
    // The bytes are written in the order given, lowest first for an integer: {1, 0, 0, 0} at 35 is
    // 1. Nothing checks the range, so offset plus count must stay within the record.
    Record& at(std::size_t offset, std::initializer_list<unsigned char> raw) {
        std::copy(raw.begin(), raw.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return *this;
    }
    Record& count(std::int32_t v) { return put(39, v); }
    // Belongs last in a chain: the setters write at fixed offsets without looking at the length,
    // so one called after a cut could write past the end.
    Record& cut(std::size_t length) {
        bytes_.resize(length);
        return *this;
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    // The parameter's type decides how many bytes are written, 2 for id and 4 for count, which is
    // why the setters take exact types instead of int. The copy goes by memcpy because offsets
    // such as 39 aren't aligned for the value, and it keeps the machine's own byte order.
    template <class T>
    Record& put(std::size_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

struct MatchCase {
    const char* reply;
    // Held by value: the setters return a reference to a temporary, and the copy made here
    // outlives it.
    Record record;
    bool expected;
    bool mbf = false;
};

// Puts each case to three judges: valueMatches, the model in referenceMatches, and firstMatch on a
// longer block. Checking the model against the written verdict matters because the random test at
// the end trusts it alone.
void expectMatches(const std::vector<MatchCase>& cases) {
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.reply);
        const ValueReply reply = read(c.reply);
        // This ASSERT returns from the helper only; the test that called it carries on with
        // whatever follows.
        ASSERT_EQ(reply.kind, ValueReply::Kind::query) << reply.refusal;
        EXPECT_EQ(valueMatches(reply.query, c.record.bytes(), c.mbf), c.expected);
        EXPECT_EQ(referenceMatches(reply.query, c.record.bytes(), c.mbf), c.expected) << "the model";
        // A whole record within a block, with bytes after it: the tests that read a word at a
        // time.
        if (c.record.bytes().size() < 43) continue;
        // 64 bytes of 'X' follow the record, so a matcher that lets bytes beyond a field into its
        // verdict has something wrong to pick up there: COUNT, for one, ends right at byte 43.
        std::vector<unsigned char> block = c.record.bytes();
        block.resize(43 + 64, 'X');
        // Giving the block's whole size, 107, as the record length makes it a single record, so
        // the answer can only be 0 or npos.
        EXPECT_EQ(ValueMatcher(reply.query, c.mbf).firstMatch(block, block.size()), c.expected ? 0 : ValueMatcher::npos)
            << "within a block";
    }
}

TEST(ValueMatcher, IntegerFieldsCompareExactly) {
    // The bytes FF FF make the type visible: an INTEGER reads them as -1, so 65535 must not match.
    // With -2.5 the trap is rounding toward zero: -2 lies above the literal and -3 below it, so
    // "ID > -2.5" takes -2 and refuses -3.
    expectMatches({
        {"ID = 5", Record().id(5), true},
        {"ID = 5", Record().id(6), false},
        {"ID <> 5", Record().id(5), false},
        {"ID <> 5", Record().id(-5), true},
        {"ID < 5", Record().id(4), true},
        {"ID < 5", Record().id(5), false},
        {"ID <= 5", Record().id(5), true},
        {"ID > 5", Record().id(5), false},
        {"ID >= 5", Record().id(5), true},
        {"ID = -1", Record().at(0, {0xFF, 0xFF}), true},
        {"ID = 65535", Record().at(0, {0xFF, 0xFF}), false},
        {"ID = -32768", Record().id(-32768), true},
        // A fractional literal: between the integers on either side.
        {"ID < 2.5", Record().id(2), true},
        {"ID < 2.5", Record().id(3), false},
        {"ID <= 2.5", Record().id(2), true},
        {"ID <= 2.5", Record().id(3), false},
        {"ID > 2.5", Record().id(3), true},
        {"ID > 2.5", Record().id(2), false},
        {"ID >= 2.5", Record().id(3), true},
        {"ID >= 2.5", Record().id(2), false},
        {"ID = 2.5", Record().id(2), false},
        {"ID <> 2.5", Record().id(2), true},
        {"ID = 2.0", Record().id(2), true},
        {"ID = 2e0", Record().id(2), true},
        {"ID > -2.5", Record().id(-2), true},
        {"ID > -2.5", Record().id(-3), false},
        {"ID < -2.5", Record().id(-3), true},
        {"ID >= -2.5", Record().id(-2), true},
        {"ID <= -2.5", Record().id(-2), false},
        // Literals beyond the field's range and beyond int64.
        {"ID < -32769", Record().id(-32768), false},
        {"ID > 1e30", Record().id(32767), false},
        {"ID < 1e30", Record().id(32767), true},
        {"ID >= -1e30", Record().id(-32768), true},
        {"ID < -9223372036854775808", Record().id(-32768), false},
        {"ID > 9223372036854775807", Record().id(32767), false},
        {"ID <= 9223372036854775807", Record().id(32767), true},
        {"ID >= -9223372036854775808", Record().id(-32768), true},
        {"ID = 99999999999999999999", Record().id(0), false},
        {"ID < 99999999999999999999", Record().id(0), true},
        {"ID > -99999999999999999999", Record().id(0), true},
        {"ID < inf", Record().id(32767), true},
        {"ID > -inf", Record().id(-32768), true},
        {"ID = inf", Record().id(32767), false},
        // NaN is equal to nothing and in no order.
        {"ID = nan", Record().id(0), false},
        {"ID <> nan", Record().id(0), true},
        {"ID < nan", Record().id(0), false},
        {"ID >= nan", Record().id(0), false},
        // The other integer types: unsigned bytes, the 32-bit signed range.
        {"#5 = 255", Record().at(34, {0xFF}), true},
        {"#5 > 254.5", Record().at(34, {0xFF}), true},
        {"#7 = 1", Record().at(35, {1, 0, 0, 0}), true},
        {"COUNT = -2147483648", Record().count(-2147483647 - 1), true},
        {"COUNT = 2147483648", Record().count(-2147483647 - 1), false},
        {"COUNT >= 2147483647", Record().count(2147483647), true},
    });
    // The integer types mixed() lacks. B, H and S take one byte each and U two, so the record
    // below splits into 80, FE, 80 and FF FF.
    const RecordLayout bytes = recordLayoutOf({{binaryTypeIndex, 0, "B"}, {hexTypeIndex, 0, "H"}, {shortTypeIndex, 0, "S"},
                                               {uintegerTypeIndex, 0, "U"}});
    const RecordFormat format(bytes);
    const std::vector<unsigned char> record{0x80, 0xFE, 0x80, 0xFF, 0xFF};
    // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda has to return a
    // bool.
    const auto matches = [&](std::string_view reply) {
        const ValueReply r = readValueReply(reply, format);
        EXPECT_EQ(r.kind, ValueReply::Kind::query) << reply;
        return valueMatches(r.query, record, false);
    };
    EXPECT_TRUE(matches("B = 128"));
    EXPECT_TRUE(matches("H = 254"));
    // The same byte, 80, that B reads as 128: here it is signed and gives -128, so 128 must fail.
    EXPECT_TRUE(matches("S = -128"));
    EXPECT_FALSE(matches("S = 128"));
    EXPECT_TRUE(matches("U = 65535"));
}

TEST(ValueMatcher, FloatFieldsCompareAsIEEE) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN in the field satisfies <> and no other operator. The cases near 2^53 and 2^63 catch a
    // comparison that first turns the literal into a double: 9007199254740993 would round to
    // 9007199254740992 and seem equal to it, and 9223372036854775807 would round up to 2^63. In
    // the MBF cases, exponent 84 hex means 2^4, and 48 with the implied top bit is C8, or 200/256:
    // 0.78125 * 16 = 12.5. A set top bit in that byte is the sign, and a zero exponent makes the
    // number 0 whatever the mantissa.
    expectMatches({
        {"AMOUNT = 12.5", Record().amount(12.5), true},
        {"AMOUNT = 0.1", Record().amount(0.1), true},
        {"AMOUNT < 0.1", Record().amount(0.1), false},
        {"AMOUNT = -0", Record().amount(0.0), true},
        {"AMOUNT = 0", Record().amount(-0.0), true},
        {"AMOUNT = 12", Record().amount(12.0), true},
        {"AMOUNT > 12", Record().amount(12.000000000000002), true},
        {"AMOUNT = inf", Record().amount(inf), true},
        {"AMOUNT > 1e308", Record().amount(inf), true},
        {"AMOUNT = 1e400", Record().amount(inf), true},
        {"AMOUNT = nan", Record().amount(nan), false},
        {"AMOUNT <> nan", Record().amount(nan), true},
        {"AMOUNT <> nan", Record().amount(1), true},
        {"AMOUNT <> 1", Record().amount(nan), true},
        {"AMOUNT < 1", Record().amount(nan), false},
        {"AMOUNT >= 1", Record().amount(nan), false},
        // 2^53 + 1 has no double: it lies between 2^53 and 2^53 + 2.
        {"AMOUNT = 9007199254740993", Record().amount(9007199254740992.0), false},
        {"AMOUNT <> 9007199254740993", Record().amount(9007199254740992.0), true},
        {"AMOUNT <> 9007199254740993", Record().amount(nan), true},
        {"AMOUNT < 9007199254740993", Record().amount(9007199254740992.0), true},
        {"AMOUNT <= 9007199254740993", Record().amount(9007199254740994.0), false},
        {"AMOUNT > 9007199254740993", Record().amount(9007199254740994.0), true},
        {"AMOUNT >= 9007199254740993", Record().amount(9007199254740992.0), false},
        {"AMOUNT < 9007199254740993", Record().amount(nan), false},
        {"AMOUNT < 9223372036854775807", Record().amount(9223372036854775808.0), false},
        {"AMOUNT > 9223372036854775807", Record().amount(9223372036854775808.0), true},
        {"AMOUNT < -9223372036854775807", Record().amount(-9223372036854775808.0), true},
        // A SINGLE field against the binary32 nearest to the literal: what the table shows.
        {"PRICE = 3.2", Record().price(3.2f), true},
        {"PRICE = 3.2000000476837158", Record().price(3.2f), true},
        {"PRICE < 3.2", Record().price(3.2f), false},
        {"PRICE > 3.1", Record().price(3.2f), true},
        {"PRICE = 16777217", Record().price(16777216.0f), true},
        {"PRICE > 1e39", Record().price(std::numeric_limits<float>::max()), false},
        {"PRICE < 1e39", Record().price(std::numeric_limits<float>::infinity()), false},
        {"PRICE = 1e39", Record().price(std::numeric_limits<float>::infinity()), true},
        {"PRICE = nan", Record().price(std::numeric_limits<float>::quiet_NaN()), false},
        {"PRICE <> 0", Record().price(std::numeric_limits<float>::quiet_NaN()), true},
        // Under M the same bytes are MBF: 12.5 is exponent 84, mantissa 48 00 00.
        {"PRICE = 12.5", Record().at(30, {0x00, 0x00, 0x48, 0x84}), true, true},
        {"PRICE = 12.5", Record().at(30, {0x00, 0x00, 0x48, 0x84}), false, false},
        {"PRICE = 0", Record().at(30, {0xFF, 0xFF, 0xFF, 0x00}), true, true},
        {"AMOUNT = 12.5", Record().at(2, {0, 0, 0, 0, 0, 0, 0x48, 0x84}), true, true},
        {"AMOUNT = -12.5", Record().at(2, {0, 0, 0, 0, 0, 0, 0xC8, 0x84}), true, true},
        {"AMOUNT = 12.5", Record().amount(12.5), false, true},
    });
}

TEST(ValueMatcher, TextComparesBytewiseWithoutItsPadding) {
    // Padding is any mix of blanks and zero bytes at the end, cut from both sides of the
    // comparison; a zero with text after it, as in OLD\0X, stays part of the text. Those strings
    // are built with a length (9 letters and blank, then 4 bytes of padding make 13) because a
    // plain literal would end at its first zero. A literal of 21 letters can't equal a 20-byte
    // field but still has its place in the order.
    expectMatches({
        {"NAME = OLD STOCK", Record().name("OLD STOCK"), true},
        {"NAME = OLD STOCK", Record().name("OLD STOCK           "), true},
        {"NAME = OLD STOCK", Record().name(std::string("OLD STOCK \0 \0", 13)), true},
        {"NAME = \"OLD STOCK \"", Record().name("OLD STOCK"), true},
        {"NAME = OLD STOCK", Record().name("OLD STOCKS"), false},
        {"NAME = OLD", Record().name("OLD STOCK"), false},
        {"NAME = OLD", Record().name(std::string("OLD\0X", 5)), false},
        {"NAME <> OLD", Record().name("OLD"), false},
        {"NAME <> OLD", Record().name("OLDE"), true},
        {"NAME = \" OLD\"", Record().name(" OLD"), true},
        {"NAME = \" OLD\"", Record().name("OLD"), false},
        {"NAME = \"\"", Record().name("    "), true},
        {"NAME = \"\"", Record(), true},
        {"NAME = \"\"", Record().name("A"), false},
        {"NAME > \"\"", Record().name("A"), true},
        {"NAME < \"\"", Record().name("A"), false},
        {"NAME <= \"\"", Record(), true},
        // Bytewise order: capitals first, a prefix before what it begins, bytes as unsigned.
        {"NAME < old", Record().name("OLD"), true},
        {"NAME > OLD", Record().name("OLD STOCK"), true},
        {"NAME < OLD STOCKS", Record().name("OLD STOCK"), true},
        {"NAME >= OLD STOCK", Record().name("OLD STOCK  "), true},
        {"NAME <= OLD STOCK", Record().name("OLD STOCK  "), true},
        {"NAME < OLDA", Record().name("OLD"), true},
        {"NAME > OLD", Record().name("OLD\x01"), true},
        {"NAME > OLD", Record().name("OLD\x01  "), true},
        {"NAME > Z", Record().name("\x80"), true},
        {"NAME < Z", Record().name("\x80"), false},
        {"NAME = ABCDEFGHIJKLMNOPQRST", Record().name("ABCDEFGHIJKLMNOPQRST"), true},
        {"NAME = ABCDEFGHIJKLMNOPQRSTU", Record().name("ABCDEFGHIJKLMNOPQRST"), false},
        {"NAME < ABCDEFGHIJKLMNOPQRSTU", Record().name("ABCDEFGHIJKLMNOPQRST"), true},
        {"NAME > ABCDEFGHIJKLMNOPQRS", Record().name("ABCDEFGHIJKLMNOPQRST"), true},
    });
}

TEST(ValueMatcher, AFieldTheEndCutsMatchesNothing) {
    // A field counts only when its last byte is there: ID needs a length of 2, AMOUNT 10, NAME 30
    // and COUNT 43. Otherwise even <> fails, as with NEW cut at 15, where the bytes present
    // already differ from OLD. Every record here is shorter than 43 bytes, so expectMatches skips
    // its block check.
    expectMatches({
        {"ID = 5", Record().id(5).cut(2), true},
        {"ID = 5", Record().id(5).cut(1), false},
        {"ID <> 5", Record().id(5).cut(1), false},
        {"AMOUNT <> 1", Record().cut(9), false},
        {"AMOUNT = 0", Record().cut(10), true},
        {"NAME = \"\"", Record().cut(29), false},
        {"NAME <> OLD", Record().name("NEW").cut(15), false},
        {"NAME < Z", Record().cut(12), false},
        {"COUNT = 0", Record().cut(42), false},
        {"COUNT = 0", Record().cut(0), false},
    });
}

TEST(ValueMatcher, FirstMatchIsTheFirstRecordThatMatches) {
    // 50 records of random bytes and a partial 51st, under queries of every type and operator:
    // each record's verdict is the model's, and firstMatch over the records from any one on is
    // the first of them that the model says matches.
    const RecordLayout layout = mixed();
    const RecordFormat format(layout);
    // A fixed seed, so each run sees the same bytes and a failure can be repeated.
    std::mt19937 random(7);
    // The last 36 bytes hold ID through #5 whole, but just one byte of the second ID and none of
    // COUNT, so queries on those two must pass the partial record over.
    std::vector<unsigned char> file(50 * 43 + 36);
    // About a quarter of the bytes can be anything and the rest are 0, 1 or 2. Evenly random bytes
    // would hardly ever give ID = 0 or two verdicts worth telling apart.
    for (auto& b : file) b = static_cast<unsigned char>(random() % 4 == 0 ? random() : random() % 3);
    // 131072 is 00 00 02 00 in the file, a value these small bytes can form. Two queries mark the
    // ends: no INTEGER exceeds 1e9, so firstMatch must return npos, while a byte is always below
    // 300, so the first record matches at once.
    const char* replies[] = {"ID = 0",      "ID <> 0",     "ID < 1.5",    "#5 >= 2",   "#7 = 131072",
                             "COUNT > 0",   "AMOUNT = 0",  "AMOUNT < 0",  "PRICE > 0", "PRICE <> nan",
                             "NAME = \"\"", "NAME > \x01", "NAME <> \"\"", "ID > 1e9",  "#5 < 300"};
    for (const char* text : replies) {
        const ValueReply reply = readValueReply(text, format);
        ASSERT_EQ(reply.kind, ValueReply::Kind::query) << text;
        for (const bool mbf : {false, true}) {
            // One matcher serves all the starting points, so a search must leave nothing behind
            // that changes the next.
            const ValueMatcher matcher(reply.query, mbf);
            // The last start, 50, leaves the partial record alone in the stretch.
            for (std::size_t from = 0; from < 51; from += 5) {
                const auto stretch = std::span(file).subspan(from * 43);
                std::size_t expected = ValueMatcher::npos;
                for (std::size_t i = 0; i * 43 < stretch.size(); ++i) {
                    // The minimum shortens the last record to the 36 bytes left; the loop's
                    // condition lets it in because its first byte exists.
                    const auto record = stretch.subspan(i * 43, std::min<std::size_t>(43, stretch.size() - i * 43));
                    const bool model = referenceMatches(reply.query, record, mbf);
                    EXPECT_EQ(matcher.matches(record), model) << text << " record " << from + i << " mbf " << mbf;
                    // Keeps the earliest match while the loop goes on, so that matches is still
                    // checked on every record after it.
                    if (model && expected == ValueMatcher::npos) expected = i;
                }
                // The result counts records from the start of the stretch, not of the file, just
                // as i does.
                EXPECT_EQ(matcher.firstMatch(stretch, 43), expected) << text << " from " << from << " mbf " << mbf;
            }
        }
    }
}

}  // namespace
