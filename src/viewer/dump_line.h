// One dump line: a hexadecimal column and a character column for a run of consecutive bytes,
// fitted to a line width. The formatter is pure; the page and the listing take the bytes from
// memory they have filled from the input file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The screen shows bytes 127-159 as their glyphs; paper gets blanks for them.
enum class DumpMedium { screen, paper };

// The character a byte shows as in the character column: control bytes are blanks, and on
// paper so are 127-159 (the printer takes them as controls of its own).
constexpr char shownChar(unsigned char byte, DumpMedium medium) {
    if (byte < 32 || (medium == DumpMedium::paper && byte >= 127 && byte <= 159)) return ' ';
    return static_cast<char>(byte);
}

// shownChar of each byte, written to out[0 .. bytes.size()), which may be the bytes themselves.
void showChars(std::span<const unsigned char> bytes, DumpMedium medium, char* out);

// Bytes on a line of the given width (19 at 80 columns, 62 at 255).
constexpr int bytesPerLine(int width) { return width / 4 - 1; }
// A line is always this long, however many of its slots hold a byte.
constexpr std::size_t dumpLineLength(int width) { return static_cast<std::size_t>(4 * bytesPerLine(width) + 2); }

// Replaces text with the line for the bytes (at most bytesPerLine(width) of them): a blank and
// two hex digits per byte, three blanks per empty slot, two blanks, then one display character
// per slot.
void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, std::string& text);
// The same line written to out[0 .. dumpLineLength(width)).
void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, char* out);

// Bytes of the input file in memory: data holds the bytes from position start on.
struct FileBytes {
    std::int64_t start = 1;
    std::span<const unsigned char> data;

    bool holds(std::int64_t first, std::int64_t last) const {
        return first >= start && last >= first && last - start < static_cast<std::int64_t>(data.size());
    }
    // The bytes first..last, which must be held.
    std::span<const unsigned char> between(std::int64_t first, std::int64_t last) const {
        return data.subspan(static_cast<std::size_t>(first - start), static_cast<std::size_t>(last - first + 1));
    }
};

// The last byte of the line that starts at linePos: a full line, or the last byte allowed.
constexpr std::int64_t lineLastFrom(std::int64_t linePos, int perLine, std::int64_t fileLength) {
    // Counted from the end, so a position near the largest value cannot overflow.
    return fileLength - linePos < perLine ? fileLength : linePos + perLine - 1;
}
