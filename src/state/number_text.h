// Numbers as text without allocating: the caller's buffer takes the characters, and the count
// written is returned.
#pragma once

#include <cstdint>

// The longest float text: "-2.2250738585072014E-308".
inline constexpr int longestFloatText = 24;

// The decimal digits of a value (no sign, no leading zero; "0" for 0), at most 20 of them.
int writeDecimal(char* out, std::uint64_t value);

// The shortest digits that read back as the same binary32 (binary64) value, fixed or scientific
// whichever is shorter (ties go to fixed), the exponent as E+nn or E-nn, as std::to_chars writes
// them otherwise: "12.5", "1E+30", "-2.3509887E-36", "-0". Every NaN is "NaN"; the infinities
// are "+Inf" and "-Inf". At most longestFloatText characters.
int writeFloatText(char* out, float value);
int writeFloatText(char* out, double value);
