// The value query's reader and matcher. The matcher turns the literal into a test of the field's
// own type once, so that the loop over a block's records reads one field and compares it, and
// decodes nothing else.
#include "viewer/value_query.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "state/ascii_case.h"
#include "state/field_text.h"
#include "state/field_types.h"
#include "viewer/record_screen.h"

namespace {

// The bounds of every integer range the matcher builds, used as the open end of a test with one
// side only.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
// 2^63 exactly. int64Max has no double of its own and would round up to this value, so a double is
// tested against two63 before it is cast to int64.
constexpr double two63 = 9223372036854775808.0;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return upperCased(c) >= 'A' && upperCased(c) <= 'Z'; }
// A zero byte and a blank both count as the filling behind a string field's text. They differ in
// bit 0x20 alone, which the constructor's word masks rely on.
bool isPad(unsigned char c) { return c == 0 || c == ' '; }

// The result is a view into the caller's text, so it lives no longer than that text does.
std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Text of the reply quoted in a message, cut so that the message stays on one row.
std::string quoted(std::string_view text, std::size_t room) {
    // The room counts the three dots, so it must be at least 3; a text of exactly that length
    // stays whole.
    if (text.size() <= room) return std::string(text);
    return std::string(text.substr(0, room - 3)) + "...";
}

ValueReply refused(std::string message) {
    ValueReply reply;
    reply.kind = ValueReply::Kind::refused;
    reply.refusal = std::move(message);
    return reply;
}

// The sizes are compared first because std::equal takes its length from the typed name and would
// read past a shorter field name.
bool sameName(std::string_view typed, const std::string& name) {
    return typed.size() == name.size() && std::equal(typed.begin(), typed.end(), name.begin(), [](char a, char b) {
               return upperCased(a) == upperCased(b);
           });
}

// Whether a literal that from_chars found out of its type's range lies above it (an infinity)
// rather than below it (a zero), from the decimal exponent of its first significant digit.
bool aboveRange(std::string_view literal) {
    std::size_t i = literal.empty() || literal[0] != '-' ? 0 : 1;
    std::int64_t whole = 0;      // significant digits before the point
    std::int64_t zeros = 0;      // zeros after the point before the first significant digit
    bool significant = false;
    for (; i < literal.size() && isDigit(literal[i]); ++i) {
        if (significant || literal[i] != '0') {
            significant = true;
            // The counts and the exponent stop at a thousand million, so that a literal of any
            // length cannot overflow the sum at the end.
            whole = std::min<std::int64_t>(whole + 1, 1'000'000'000);
        }
    }
    if (i < literal.size() && literal[i] == '.') {
        for (++i; i < literal.size() && isDigit(literal[i]); ++i) {
            // Zeros count only until the first significant digit; after a whole part such as the 1
            // in "1.005" none are counted.
            if (!significant && literal[i] == '0') zeros = std::min<std::int64_t>(zeros + 1, 1'000'000'000);
            if (literal[i] != '0') significant = true;
        }
    }
    std::int64_t exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        const bool negative = i < literal.size() && literal[i] == '-';
        if (i < literal.size() && (literal[i] == '-' || literal[i] == '+')) ++i;
        for (; i < literal.size() && isDigit(literal[i]); ++i) {
            exponent = std::min<std::int64_t>(exponent * 10 + (literal[i] - '0'), 1'000'000'000);
        }
        if (negative) exponent = -exponent;
    }
    // With digits before the point the first one stands at whole - 1, otherwise at -(zeros + 1):
    // "123" gives 2 and "0.001" gives -3.
    return (whole > 0 ? whole - 1 : -(zeros + 1)) + exponent >= 0;
}

// A float literal read in full as the nearest Float; nothing when it is not one.
template <class Float>
std::optional<Float> readFloat(std::string_view text) {
    Float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Text left over after the number refuses the literal, so "5x" is not read as 5. This comes
    // before the range test, which may then take the whole text as one number.
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        value = aboveRange(text) ? std::numeric_limits<Float>::infinity() : Float(0);
        // The sign is put back here because aboveRange looks at the magnitude alone: "-1e400"
        // becomes minus infinity.
        return text[0] == '-' ? -value : value;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

// A number field's literal: an integer of int64 as one, anything else as the nearest double, or
// for a SINGLE field the nearest binary32.
std::optional<std::variant<std::int64_t, double, std::string>> readNumber(std::string_view text, bool single) {
    // from_chars takes no leading plus, so it is removed here. A second sign is refused, or "+-5"
    // would pass as -5.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    if (single) {
        // The literal is rounded to binary32 and then widened, just as a field's value is: 0.1
        // becomes about 0.10000000149 on both sides and compares equal, where the nearest double
        // to 0.1 would not.
        const auto value = readFloat<float>(text);
        if (!value) return std::nullopt;
        return static_cast<double>(*value);
    }
    // Only an optional minus and digits take the integer path, which keeps all 64 bits. "5.0" goes
    // on to the double, as does a whole number beyond int64, such as 9223372036854775808.
    const std::size_t digitsFrom = text[0] == '-' ? 1 : 0;
    if (text.size() > digitsFrom && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digitsFrom), text.end(), isDigit)) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size()) return value;
    }
    const auto value = readFloat<double>(text);
    if (!value) return std::nullopt;
    return *value;
}

// The order is that of the field against the query's value: negative when the field comes first,
// zero when they are equal.
bool holds(CompareOp op, int order) {
    switch (op) {
    case CompareOp::equal: return order == 0;
    case CompareOp::notEqual: return order != 0;
    case CompareOp::less: return order < 0;
    case CompareOp::lessEqual: return order <= 0;
    case CompareOp::greater: return order > 0;
    case CompareOp::greaterEqual: return order >= 0;
    }
    return false;
}

template <class Unsigned>
Unsigned loadLittle(const unsigned char* p) {
    // The field may start at any address, so its bytes are copied and not read through a cast
    // pointer. Both branches put the first byte into the lowest bits, which the word tests on text
    // depend on.
    if constexpr (std::endian::native == std::endian::little) {
        Unsigned value;
        std::memcpy(&value, p, sizeof value);
        return value;
    } else {
        Unsigned value = 0;
        for (std::size_t i = sizeof(Unsigned); i-- > 0;) value = static_cast<Unsigned>(value << 8 | p[i]);
        return value;
    }
}

}  // namespace

// Reads field, operator and value from left to right, cutting each from the front of rest; the
// first part that does not fit returns a refusal with its message. For "#2>=5" the field is index
// 1, the operator >= and the value "5". Blanks alone give a default ValueReply and no refusal.
ValueReply readValueReply(std::string_view reply, const RecordFormat& format) {
    std::string_view rest = withoutBlanks(reply);
    if (rest.empty()) return {};
    const int count = format.fieldCount();
    int field = -1;
    if (rest[0] == '#') {
        std::size_t end = 1;
        std::int64_t k = 0;
        while (end < rest.size() && isDigit(rest[end])) {
            // The number stops growing at a million, so a long run of digits cannot overflow; a
            // refusal quotes the digits as typed, not this capped number.
            k = std::min<std::int64_t>(k * 10 + (rest[end] - '0'), 1'000'000);
            ++end;
        }
        const std::string fields = "the fields are #1 to #" + std::to_string(count);
        if (end == 1) return refused("A field number after #: " + fields);
        if (k < 1 || k > count) return refused("No field " + quoted(rest.substr(0, end), 20) + ": " + fields);
        field = static_cast<int>(k - 1);
        rest.remove_prefix(end);
    } else if (isLetter(rest[0])) {
        // A typed name ends at its first character that is not a letter, so a field whose name
        // holds a digit or another sign can be reached only by its number.
        std::size_t end = 0;
        while (end < rest.size() && isLetter(rest[end])) ++end;
        const std::string_view name = rest.substr(0, end);
        // Among fields of the same name the first one wins; a later one needs #k.
        for (int i = 0; i < count && field < 0; ++i) {
            const int nameIndex = format.field(i).nameIndex;
            // nameIndex counts from 1, and a field without a positive one has no name to match
            // here.
            if (nameIndex > 0 && sameName(name, format.layout().fieldNames[static_cast<std::size_t>(nameIndex - 1)])) {
                field = i;
            }
        }
        if (field < 0) return refused("No field named " + quoted(name, 60));
        rest.remove_prefix(end);
    } else {
        return refused("A field name or #k first, then = <> < > <= >= and a value: ID >= 5");
    }
    const RecordField& type = format.field(field);
    const std::string name = quoted(format.name(field), 30);
    if (fieldSize(type) == 0) return refused(name + " has no bytes to compare");

    rest = withoutBlanks(rest);
    // The operators of two characters are tried first; otherwise "<=5" would be taken as < with
    // the value "=5".
    CompareOp op = CompareOp::equal;
    std::size_t opLength = 2;
    if (rest.starts_with("<>")) {
        op = CompareOp::notEqual;
    } else if (rest.starts_with("<=")) {
        op = CompareOp::lessEqual;
    } else if (rest.starts_with(">=")) {
        op = CompareOp::greaterEqual;
    } else if (!rest.empty() && (rest[0] == '=' || rest[0] == '<' || rest[0] == '>')) {
        op = rest[0] == '=' ? CompareOp::equal : rest[0] == '<' ? CompareOp::less : CompareOp::greater;
        opLength = 1;
    } else {
        return refused("An operator after " + name + ": = <> < > <= >=");
    }
    const std::string_view opText = rest.substr(0, opLength);
    const std::string_view value = withoutBlanks(rest.substr(opLength));
    // Only a value with nothing typed is refused. For a string field a pair of quotes with nothing
    // between them passes, and its empty text equals a field that is all padding.
    if (value.empty()) return refused("A value after " + name + " " + std::string(opText));

    ValueReply read;
    read.kind = ValueReply::Kind::query;
    read.query.field = field;
    read.query.offset = format.offsetOf(field);
    read.query.type = type;
    read.query.op = op;
    if (type.typeIndex == stringTypeIndex) {
        std::string_view text = value;
        // Quotes keep the blanks in front of a text, which were otherwise taken off with those
        // around the value. The length test catches a lone quote, which is its own first and last
        // character.
        if (text[0] == '"') {
            if (text.size() < 2 || text.back() != '"') return refused("A closing quote after " + quoted(text, 50));
            text = text.substr(1, text.size() - 2);
        }
        while (!text.empty() && isPad(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
        // The text has lost its trailing padding, as fields are compared without theirs: "AB" and
        // "AB  " in quotes make the same query. A text that is not empty therefore ends in a byte
        // that is not padding.
        read.query.value = std::string(text);
        return read;
    }
    // The field's type alone decides the rounding to binary32, whether the view reads SINGLE
    // fields as MBF or not.
    const auto number = readNumber(value, type.typeIndex == singleTypeIndex);
    if (!number) return refused("Not a number: " + quoted(value, 60));
    read.query.value = *number;
    return read;
}

// Picks how the field is read and prepares one of three tests: words and masks for a text, a
// constant with an operator for a floating field, or a range of int64 for an integer field. The
// scans then use these members and never look at the query again.
ValueMatcher::ValueMatcher(const ValueQuery& query, bool mbf)
    : offset_(static_cast<std::size_t>(query.offset)),
      size_(static_cast<std::size_t>(fieldSize(query.type))),
      op_(query.op) {
    switch (query.type.typeIndex) {
    case shortTypeIndex: reader_ = Reader::s8; break;
    case integerTypeIndex: reader_ = Reader::s16; break;
    case uintegerTypeIndex: reader_ = Reader::u16; break;
    case longTypeIndex: reader_ = Reader::s32; break;
    case singleTypeIndex: reader_ = mbf ? Reader::mbfSingle : Reader::ieeeSingle; break;
    case doubleTypeIndex: reader_ = mbf ? Reader::mbfDouble : Reader::ieeeDouble; break;
    case stringTypeIndex: reader_ = Reader::text; break;
    default: reader_ = Reader::u8; break;  // BINARY, HEX, USHORT
    }
    if (const auto* text = std::get_if<std::string>(&query.value)) {
        text_ = *text;
        // A word more than the text and the field need, so that a word read never passes its end.
        const std::size_t words = (std::max(size_, text_.size()) + 7) / 8 + 1;
        padded_.assign(words * 8, 0);
        std::memcpy(padded_.data(), text_.data(), text_.size());
        expected_.assign(words, 0);
        counted_.assign(words, 0);
        // A byte under the text must agree in all its bits; one behind it is masked with 0xDF,
        // which ignores bit 0x20 and so lets just 0 and blank pass as zero. For the text AB in a
        // field of four bytes expected_ is 0x4241 and counted_ is 0xDFDFFFFF.
        for (std::size_t i = 0; i < size_; ++i) {
            const bool inText = i < text_.size();
            expected_[i / 8] |= std::uint64_t{inText ? padded_[i] : 0u} << (i % 8 * 8);
            counted_[i / 8] |= std::uint64_t{inText ? 0xFFu : 0xDFu} << (i % 8 * 8);
        }
        // Only the words that touch the field are kept. A field of 10 bytes has two, and the six
        // bytes past its end have zero masks, so what follows the field in the record has no
        // effect.
        expected_.resize((size_ + 7) / 8);
        counted_.resize((size_ + 7) / 8);
        // The bytes that must be readable from the field's start for the word tests: 16 for a
        // field of 10 bytes, and 8 even for a shorter one, since a whole word is loaded.
        reach_ = std::max<std::size_t>(8, expected_.size() * 8);
        return;
    }
    const auto* integer = std::get_if<std::int64_t>(&query.value);
    const double real = integer ? 0 : std::get<double>(query.value);
    const bool floating = reader_ == Reader::ieeeSingle || reader_ == Reader::ieeeDouble ||
                          reader_ == Reader::mbfSingle || reader_ == Reader::mbfDouble;
    if (floating) {
        floatTest_ = FloatTest::compare;
        if (!integer) {
            constant_ = real;
            return;
        }
        // An integer beyond 2^53 may have no double of its own: the tests are then made with
        // the doubles just below and just above it.
        const double nearest = static_cast<double>(*integer);
        // The comparison with two63 must come first, because casting 2^63 to int64 is undefined.
        // int64Max itself takes this way: its nearest double is 2^63, which lies above it.
        const bool above = nearest >= two63 || static_cast<std::int64_t>(nearest) > *integer;
        if (!above && static_cast<std::int64_t>(nearest) == *integer) {
            constant_ = nearest;
            return;
        }
        // For 9007199254740993 the nearest double is ...992, so down is ...992 and up is ...994,
        // with no double between them.
        const double up = above ? nearest : std::nextafter(nearest, std::numeric_limits<double>::infinity());
        const double down = above ? std::nextafter(nearest, -std::numeric_limits<double>::infinity()) : nearest;
        switch (query.op) {
        // No double equals such an integer, so < and <= agree, as do > and >=; the strict test
        // against the neighbour on the far side covers both.
        case CompareOp::equal: floatTest_ = FloatTest::never; break;
        case CompareOp::notEqual: floatTest_ = FloatTest::always; break;
        case CompareOp::less:
        case CompareOp::lessEqual:
            op_ = CompareOp::less;
            constant_ = up;
            break;
        case CompareOp::greater:
        case CompareOp::greaterEqual:
            op_ = CompareOp::greater;
            constant_ = down;
            break;
        }
        return;
    }
    // An integer field: the values that match as one range of int64.
    const auto range = [&](std::int64_t low, std::int64_t high, bool inside = true) {
        low_ = low;
        high_ = high;
        inside_ = inside;
    };
    // An empty range has its low end above its high end, which integerMatches checks before it
    // subtracts.
    const auto none = [&] { range(1, 0); };
    const auto all = [&] { range(int64Min, int64Max); };
    if (integer) {
        const std::int64_t v = *integer;
        switch (query.op) {
        case CompareOp::equal: range(v, v); break;
        // All values but one would be two ranges, so the one value is kept and the test turned
        // round.
        case CompareOp::notEqual: range(v, v, false); break;
        // Nothing lies below int64Min, and v - 1 would overflow there; the > case guards int64Max
        // likewise.
        case CompareOp::less: v == int64Min ? none() : range(int64Min, v - 1); break;
        case CompareOp::lessEqual: range(int64Min, v); break;
        case CompareOp::greater: v == int64Max ? none() : range(v + 1, int64Max); break;
        case CompareOp::greaterEqual: range(v, int64Max); break;
        }
        return;
    }
    // from_chars accepts "nan" as a number. It differs from every integer, so only <> can match.
    if (std::isnan(real)) {
        query.op == CompareOp::notEqual ? all() : none();
        return;
    }
    // Below 2^63 in magnitude a double's floor and ceiling are int64 values; beyond it every
    // int64 lies on one side.
    const bool high = real >= two63;
    // The two limits are not alike: -2^63 is itself an int64 and so is not low, while 2^63 is
    // already too high.
    const bool low = real < -two63;
    switch (query.op) {
    case CompareOp::equal:
    case CompareOp::notEqual: {
        // A value with a fraction, such as 2.5, equals no integer: = then matches nothing and <>
        // everything.
        const bool whole = !high && !low && std::floor(real) == real;
        const bool equal = query.op == CompareOp::equal;
        if (whole) {
            range(static_cast<std::int64_t>(real), static_cast<std::int64_t>(real), equal);
        } else {
            equal ? none() : all();
        }
        break;
    }
    case CompareOp::less:
        if (high) {
            all();
        } else if (real <= -two63) {
            none();
        } else {
            // Both 2.5 and 3.0 give 2 as the highest match, since the ceiling is 3 in each case.
            // The branch above takes -2^63, where the subtraction would overflow.
            range(int64Min, static_cast<std::int64_t>(std::ceil(real)) - 1);
        }
        break;
    case CompareOp::lessEqual:
        if (high) {
            all();
        } else if (low) {
            none();
        } else {
            range(int64Min, static_cast<std::int64_t>(std::floor(real)));
        }
        break;
    case CompareOp::greater:
        if (high) {
            none();
        } else if (low) {
            all();
        } else {
            // Above 2.5 the matches start at 3, and above 3.0 at 4. The largest double below 2^63
            // is 2^63 - 1024, so adding 1 cannot overflow.
            range(static_cast<std::int64_t>(std::floor(real)) + 1, int64Max);
        }
        break;
    case CompareOp::greaterEqual:
        if (high) {
            none();
        } else if (real <= -two63) {
            all();
        } else {
            // From 2.5 on the matches start at 3, from -2.5 on at -2.
            range(static_cast<std::int64_t>(std::ceil(real)), int64Max);
        }
        break;
    }
}

bool ValueMatcher::integerMatches(std::int64_t value) const {
    // Counted in unsigned differences, which cannot overflow.
    const bool in = low_ <= high_ && static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(low_) <=
                                         static_cast<std::uint64_t>(high_) - static_cast<std::uint64_t>(low_);
    // One comparison tests both ends, because a value below low_ wraps to a huge difference: for 5
    // to 10, the value 7 gives 2, within 5, while 3 gives 2^64 - 2 and is out.
    return in == inside_;
}

// The byte by byte form of the text test, for all six operators. It reads nothing past the field,
// so it serves the records too near the block's end for whole words.
bool ValueMatcher::textMatches(const unsigned char* field) const {
    const auto* text = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t length = text_.size();
    std::size_t used = size_;
    while (used > 0 && isPad(field[used - 1])) --used;
    int order = std::memcmp(field, text, std::min(used, length));
    // When the shorter of the two is the beginning of the other, the shorter comes first, so a
    // field AB is less than the text ABC.
    if (order == 0) order = used < length ? -1 : used > length ? 1 : 0;
    return holds(op_, order);
}

// A start at or past the field's end gives true, as nothing but padding is left there.
bool ValueMatcher::padFrom(const unsigned char* field, std::size_t from) const {
    for (std::size_t i = from; i < size_; ++i) {
        if (!isPad(field[i])) return false;
    }
    return true;
}

// Reads whole words, up to seven bytes past the field, so the caller must have reach_ bytes from
// the field's start on.
bool ValueMatcher::textEquals(const unsigned char* field) const {
    // A text longer than the field never gets here: the constructor found no word for it.
    for (std::size_t w = 0; w < expected_.size(); ++w) {
        if (((loadLittle<std::uint64_t>(field + 8 * w) ^ expected_[w]) & counted_[w]) != 0) return false;
    }
    return true;
}

// The order of the field without its padding and the text, from the first byte they differ in:
// a field whose bytes from there on are all padding ends before it and so comes first.
int ValueMatcher::textOrder(const unsigned char* field) const {
    const std::size_t length = text_.size();
    const std::size_t common = std::min(size_, length);
    for (std::size_t i = 0; i < common; i += 8) {
        std::uint64_t diff = loadLittle<std::uint64_t>(field + i) ^ loadLittle<std::uint64_t>(padded_.data() + i);
        // The last word counts only the bytes both sides have: with 10 in common, the word at 8
        // keeps two bytes, mask 0xFFFF. A full word skips this, as a shift by 64 is undefined.
        if (common - i < 8) diff &= (std::uint64_t{1} << (8 * (common - i))) - 1;
        if (diff == 0) continue;
        // The lowest bit that differs lies in the earliest byte that differs, because loadLittle
        // puts the first byte lowest.
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(diff)) / 8;
        // A blank here may be the field's end or a blank within its text. Against a text with a
        // tab at this place, a field with only blanks from here on comes first, although a blank
        // is the greater byte; with a letter further on, the bytes decide and the field comes
        // after.
        if (isPad(field[at]) && padFrom(field, at)) return -1;
        return field[at] < padded_[at] ? -1 : 1;
    }
    // The text's bytes are the field's first: a longer text still goes on past the field.
    if (length > size_) return -1;
    return padFrom(field, length) ? 0 : 1;
}

// The result is the index of a record within the block, not a byte offset; ValueFinder::search
// adds it to the number of the block's first record.
template <class Test>
std::size_t ValueMatcher::scan(const unsigned char* field, std::size_t count, std::size_t recordSize, Test test) {
    for (std::size_t i = 0; i < count; ++i, field += recordSize) {
        if (test(field)) return i;
    }
    return npos;
}

template <class Read>
std::size_t ValueMatcher::scanFloats(const unsigned char* field, std::size_t count, std::size_t recordSize,
                                     Read read) const {
    const double c = constant_;
    switch (floatTest_) {
    // When every value passes, the first record is the match, provided there is one.
    case FloatTest::always: return count > 0 ? 0 : npos;
    case FloatTest::never: return npos;
    case FloatTest::compare: break;
    }
    // One loop for each operator, so that none is decided again for every record.
    switch (op_) {
    case CompareOp::equal: return scan(field, count, recordSize, [&](const unsigned char* p) { return read(p) == c; });
    // A field holding a NaN passes this test and none of the other five.
    case CompareOp::notEqual: return scan(field, count, recordSize, [&](const unsigned char* p) { return read(p) != c; });
    case CompareOp::less: return scan(field, count, recordSize, [&](const unsigned char* p) { return read(p) < c; });
    case CompareOp::lessEqual: return scan(field, count, recordSize, [&](const unsigned char* p) { return read(p) <= c; });
    case CompareOp::greater: return scan(field, count, recordSize, [&](const unsigned char* p) { return read(p) > c; });
    case CompareOp::greaterEqual:
        return scan(field, count, recordSize, [&](const unsigned char* p) { return read(p) >= c; });
    }
    return npos;
}

std::size_t ValueMatcher::scanText(const unsigned char* field, std::size_t count, std::size_t recordSize,
                                   const unsigned char* end) const {
    // The records whose field is followed by reach_ bytes of the block are tested a word at a
    // time, the few at the block's end byte by byte.
    const std::size_t room = static_cast<std::size_t>(end - field);
    // Five records of 20 bytes with a 10-byte field at offset 10 leave a room of 90 bytes; with a
    // reach_ of 16 that is 74 / 20 + 1 = 4 records by words, and the fifth, with 10 bytes left,
    // goes byte by byte.
    const std::size_t fast = room < reach_ ? 0 : std::min(count, (room - reach_) / recordSize + 1);
    std::size_t found = npos;
    if (op_ == CompareOp::equal || op_ == CompareOp::notEqual) {
        const bool equal = op_ == CompareOp::equal;
        // The text ends in a byte that is not padding, so a field too short for it can never equal
        // it: = finds nothing, <> the first record.
        if (text_.size() > size_) {
            found = equal || count == 0 ? npos : 0;
            return found;
        }
        // Most fields differ from the text in their first word: the others are looked at whole.
        const std::uint64_t expected = expected_.empty() ? 0 : expected_[0];
        const std::uint64_t counted = counted_.empty() ? 0 : counted_[0];
        found = scan(field, fast, recordSize, [&](const unsigned char* p) {
            // A difference in the first word settles the record, against = and for <>; only an
            // agreeing word leads to textEquals.
            if (((loadLittle<std::uint64_t>(p) ^ expected) & counted) != 0) return !equal;
            return textEquals(p) == equal;
        });
    } else {
        // Likewise the first word decides the order of most fields: at the first byte that
        // differs from the text, unless that byte is padding.
        const CompareOp op = op_;
        // The answers for both orders are worked out before the loop, so most records need no look
        // at the operator.
        const bool whenLess = holds(op, -1);
        const bool whenGreater = holds(op, 1);
        const std::size_t common = std::min(size_, text_.size());
        // The full mask is a case of its own because a shift by 64 is undefined. With an empty
        // text the mask is 0, no word differs and textOrder decides each record.
        const std::uint64_t mask = common >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * common)) - 1;
        const std::uint64_t first = loadLittle<std::uint64_t>(padded_.data()) & mask;
        found = scan(field, fast, recordSize, [&](const unsigned char* p) {
            const std::uint64_t word = loadLittle<std::uint64_t>(p);
            const std::uint64_t diff = (word ^ first) & mask;
            if (diff != 0) {
                // Rounds the bit down to the start of its byte, so a difference at bit 21 gives
                // 16, the third byte.
                const int shift = std::countr_zero(diff) & ~7;
                const auto byte = static_cast<unsigned char>(word >> shift);
                // Padding may mean that the field's text has ended, which a single byte cannot
                // tell; such a record goes on to textOrder.
                if (!isPad(byte)) return byte < static_cast<unsigned char>(first >> shift) ? whenLess : whenGreater;
            }
            return holds(op, textOrder(p));
        });
    }
    if (found != npos) return found;
    const std::size_t rest = scan(field + fast * recordSize, count - fast, recordSize,
                                  [&](const unsigned char* p) { return textMatches(p); });
    // The second scan counts from the first record after the fast ones, so their number is added
    // back.
    return rest == npos ? npos : fast + rest;
}

// The span starts at a record's first byte, and the result is the index of the first matching
// record in it, or npos.
std::size_t ValueMatcher::firstMatch(std::span<const unsigned char> records, std::size_t recordSize) const {
    assert(recordSize > 0 && recordSize >= offset_ + size_);
    // The records that hold the whole field: those of a cut field never match.
    if (records.size() < offset_ + size_) return npos;
    // Counts a cut last record if its field is whole: with records of 20 bytes and 10 field bytes
    // at offset 4, a block of 95 bytes gives 81 / 20 + 1 = 5, one of 90 bytes only 4.
    const std::size_t count = (records.size() - offset_ - size_) / recordSize + 1;
    const unsigned char* field = records.data() + offset_;
    const auto integers = [&](auto read) {
        return scan(field, count, recordSize, [&](const unsigned char* p) { return integerMatches(read(p)); });
    };
    const auto floats = [&](auto read) { return scanFloats(field, count, recordSize, read); };
    switch (reader_) {
    case Reader::u8: return integers([](const unsigned char* p) { return std::int64_t{*p}; });
    case Reader::s8: return integers([](const unsigned char* p) { return std::int64_t{static_cast<std::int8_t>(*p)}; });
    case Reader::u16: return integers([](const unsigned char* p) { return std::int64_t{loadLittle<std::uint16_t>(p)}; });
    // The cast to the signed type of the same width comes before the widening, so the bytes FF FF
    // give -1 here and 65535 as u16.
    case Reader::s16:
        return integers(
            [](const unsigned char* p) { return std::int64_t{static_cast<std::int16_t>(loadLittle<std::uint16_t>(p))}; });
    case Reader::s32:
        return integers(
            [](const unsigned char* p) { return std::int64_t{static_cast<std::int32_t>(loadLittle<std::uint32_t>(p))}; });
    case Reader::ieeeSingle:
        return floats([](const unsigned char* p) {
            // Widening a float to double is exact, so it meets the constant that readNumber
            // rounded to binary32 in the same way.
            return static_cast<double>(std::bit_cast<float>(loadLittle<std::uint32_t>(p)));
        });
    case Reader::ieeeDouble:
        return floats([](const unsigned char* p) { return std::bit_cast<double>(loadLittle<std::uint64_t>(p)); });
    case Reader::mbfSingle:
        return floats([](const unsigned char* p) { return static_cast<double>(mbfSingle(loadLittle<std::uint32_t>(p))); });
    case Reader::mbfDouble: return floats([](const unsigned char* p) { return mbfDouble(loadLittle<std::uint64_t>(p)); });
    // The text scan also gets the block's end, since its word loads may pass the end of the field.
    case Reader::text: return scanText(field, count, recordSize, records.data() + records.size());
    }
    return npos;
}

bool ValueMatcher::matches(std::span<const unsigned char> record) const {
    const std::size_t end = offset_ + size_;
    if (record.size() < end) return false;
    // The record is cut right behind the field and passed as a block of one, so the answer is
    // index 0 or npos. The record size is kept at 1 or more because firstMatch divides by it.
    return firstMatch(record.first(end), std::max<std::size_t>(end, 1)) == 0;
}

// Builds a matcher for this one record; a loop over many records should keep a ValueMatcher, as
// ValueFinder::search does.
bool valueMatches(const ValueQuery& query, std::span<const unsigned char> record, bool mbf) {
    return ValueMatcher(query, mbf).matches(record);
}
