// Finding a record by a field's value: the reply to "Find Field Value >" read against a layout,
// and the test of a record's bytes against the query it gives. Pure: text and bytes in, a query,
// a refusal or a verdict out.
//
// The reply is FIELD OP VALUE, blanks around OP optional:
//   FIELD  a field name (letters, in any case; the first field of that name) or #k, the k-th
//          field counted from 1, named or not;
//   OP     = <> < > <= >=
//   VALUE  for a STRING field, text: the rest of the reply without the blanks around it, or
//          what lies between double quotes ("OLD " keeps its blank, "" is the empty text);
//          for any other field a number: a decimal integer, a floating literal (12.5, -3E-2,
//          .5), NaN or Inf with an optional sign.
// A STRING field and its text are compared bytewise (unsigned, a prefix first) once trailing NUL
// and blank bytes are cut from both: the end of a padded field never counts. A number compares
// with the field's value exactly, IEEE NaN rules included (NaN is equal to nothing, so only <>
// finds it); against a SINGLE field the number is first read as the nearest binary32 value, as
// the table shows the field, so that PRICE = 3.2 finds the 3.2 shown. A literal beyond a float
// type's range is an infinity, one too small for it a zero. A field the end of the file cuts
// matches no query at all, <> included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/record_layout.h"

class RecordFormat;

enum class CompareOp { equal, notEqual, less, lessEqual, greater, greaterEqual };

struct ValueQuery {
    int field = 0;   // 0-based index of the field in the layout
    int offset = 0;  // the field's first byte in the record, 0-based
    RecordField type;
    CompareOp op = CompareOp::equal;
    // A number field's literal (an integer that fits int64 stays one; a SINGLE field's is a
    // binary32 value held as a double), or a STRING field's text, trailing NULs and blanks cut.
    std::variant<std::int64_t, double, std::string> value;

    friend bool operator==(const ValueQuery&, const ValueQuery&) = default;
};

struct ValueReply {
    enum class Kind { cancelled, query, refused };
    Kind kind = Kind::cancelled;
    ValueQuery query;     // for a query
    std::string refusal;  // the one-row message (at most 80 columns), for a refused reply

    friend bool operator==(const ValueReply&, const ValueReply&) = default;
};

// A reply of blanks alone cancels. The layout has at least one field.
ValueReply readValueReply(std::string_view reply, const RecordFormat& format);

// A query made ready for many records under one setting of M (SINGLE and DOUBLE read as MBF):
// the field read straight from its bytes, the literal turned into a range of integers or a
// float test once.
class ValueMatcher {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    ValueMatcher(const ValueQuery& query, bool mbf);

    // A record's bytes from its first on; they may end early (the file's last record).
    bool matches(std::span<const unsigned char> record) const;
    // The first of the records (recordSize bytes each, at least the field's offset and size,
    // the last one possibly cut short) whose field matches, counted from 0; npos when none does.
    std::size_t firstMatch(std::span<const unsigned char> records, std::size_t recordSize) const;

private:
    enum class Reader { u8, s8, u16, s16, s32, ieeeSingle, ieeeDouble, mbfSingle, mbfDouble, text };
    enum class FloatTest { compare, always, never };

    template <class Test>
    static std::size_t scan(const unsigned char* field, std::size_t count, std::size_t recordSize, Test test);
    template <class Read>
    std::size_t scanFloats(const unsigned char* field, std::size_t count, std::size_t recordSize, Read read) const;
    std::size_t scanText(const unsigned char* field, std::size_t count, std::size_t recordSize,
                         const unsigned char* end) const;
    bool integerMatches(std::int64_t value) const;
    // The text tests: byte by byte, and a word at a time for a field followed by at least
    // reach_ bytes of the block.
    bool textMatches(const unsigned char* field) const;
    bool textEquals(const unsigned char* field) const;
    int textOrder(const unsigned char* field) const;
    bool padFrom(const unsigned char* field, std::size_t from) const;

    Reader reader_ = Reader::u8;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
    CompareOp op_ = CompareOp::equal;
    // Integer fields: a value matches when it lies in low_..high_ (outside it for <>); an empty
    // range is low_ > high_.
    std::int64_t low_ = 0;
    std::int64_t high_ = -1;
    bool inside_ = true;
    // SINGLE and DOUBLE: value op_ constant_, or a verdict that holds for every value.
    FloatTest floatTest_ = FloatTest::never;
    double constant_ = 0;
    // STRING fields: the text, then zeros to a whole number of words past the field's size.
    // For = and <>, each 8 bytes of the field as a word: the bits expected, and the bits that
    // count (a byte past the text may be NUL or blank, 0x00 or 0x20: all its bits but 0x20).
    std::string text_;
    std::vector<unsigned char> padded_;
    std::vector<std::uint64_t> expected_;
    std::vector<std::uint64_t> counted_;
    std::size_t reach_ = 0;
};

// One record's verdict: ValueMatcher(query, mbf).matches(record).
bool valueMatches(const ValueQuery& query, std::span<const unsigned char> record, bool mbf);
