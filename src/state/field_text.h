// A record field's bytes as the text the record view shows, appended to the caller's string
// (a string reused from field to field allocates nothing once it is long enough), and the
// value of a numeric field for comparisons. Integers are little-endian; SINGLE and DOUBLE are
// IEEE 754 or, when asked, the older Microsoft binary format (MBF) of DOS-era programs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "state/field_types.h"
#include "state/number_text.h"
#include "state/record_layout.h"

struct FieldTextOptions {
    bool mbf = false;     // SINGLE and DOUBLE fields hold MBF values rather than IEEE 754 ones
    bool rawHex = false;  // every field shown as its bytes in hex pairs, "48 41"
};

// Whether a field's bytes were all there, or the end of the file cut it short.
enum class FieldStatus { whole, cut };

// Appends the text of a field (typeIndex 1 to 10) whose bytes start at bytes' front; bytes may
// run on past the field, whose size alone is read, or end before it. The text of a whole field
// never exceeds fieldTextWidth:
//   BINARY "10000000", HEX "80", SHORT to LONG in decimal, SINGLE and DOUBLE as appendFloatText,
//   STRING its bytes as they are (nothing trimmed; the caller maps them to characters), and with
//   rawHex any type's bytes in file order as upper-case hex pairs between single blanks.
// A cut field gives FieldStatus::cut; a cut number appends nothing (the caller shows it blank or
// as cut), while a cut STRING or any field in raw hex appends the bytes it has.
FieldStatus appendFieldText(std::string& out, const RecordField& field, std::span<const unsigned char> bytes,
                            FieldTextOptions options = {});

// The longest text of a numeric field: DOUBLE's "-2.2250738585072014E-308".
inline constexpr int longestNumberText = longestFloatText;

// Writes the text appendFieldText gives a numeric field (BINARY to DOUBLE, not in raw hex) into
// out, which has room for longestNumberText characters: the count written, or -1 for a STRING
// or a field that bytes cut short. For the loops that place many cells straight into a row.
int writeNumberText(char* out, const RecordField& field, std::span<const unsigned char> bytes, bool mbf);

// The characters of a whole field's longest text under these options.
inline int fieldTextWidth(const RecordField& field, FieldTextOptions options) {
    if (!options.rawHex) return fieldWidth(field);
    const int size = fieldSize(field);
    return size > 0 ? 3 * size - 1 : 0;
}

// A numeric field's value, exact for comparisons: the integer types (BINARY and HEX as their
// unsigned byte) as int64, SINGLE (widened without loss) and DOUBLE as double.
using FieldValue = std::variant<std::int64_t, double>;

// The value of a numeric field as appendFieldText shows it; nothing for a cut field or a STRING.
std::optional<FieldValue> fieldValue(const RecordField& field, std::span<const unsigned char> bytes, bool mbf);

// Appends a float as the shortest digits that read back as the same binary32 (binary64) value,
// fixed or scientific whichever is shorter, the exponent as E+nn or E-nn: "12.5", "1E+30",
// "-2.3509887E-36", "-0". Every NaN is "NaN"; the infinities are "+Inf" and "-Inf".
void appendFloatText(std::string& out, float value);
void appendFloatText(std::string& out, double value);

// An MBF value from its bytes read little-endian (file order m0 m1 m2 e, or m0 .. m6 e): e = 0 is
// zero whatever the rest; otherwise the sign is the top bit of the last mantissa byte and the
// value (1 + mantissa / 2^23) * 2^(e - 129), with 2^55 for the double. Neither has NaN, infinity
// or negative zero. An MBF single with e of 1 or 2 lies below binary32's normal range and is
// rounded to the nearest binary32 subnormal (ties to even); an MBF double's 55 mantissa bits are
// rounded to binary64's 52 the same way. Both always lie inside their IEEE type's range.
float mbfSingle(std::uint32_t bits);
double mbfDouble(std::uint64_t bits);
