// The DOS code page 437 glyphs of the 256 screen bytes as Unicode code points, and the way back
// from a typed character to its byte. Only the drawing and the key decoding use these: the
// screen model keeps its bytes unchanged.
#pragma once

#include <optional>
#include <string>

namespace cp437 {

// The glyph of a byte: 32-126 are ASCII, 1-31 and 127-255 the code page's pictures, 0 a blank.
char32_t toUnicode(unsigned char byte);

// The byte a typed character stands for: ASCII 32-126 as itself, a glyph of 127-255 as its
// byte. The pictures of the control bytes 1-31 give nothing, so that typing one can never
// act as a control key.
std::optional<unsigned char> fromUnicode(char32_t codePoint);

// The glyph of a byte encoded as UTF-8.
std::string toUtf8(unsigned char byte);

}  // namespace cp437
