// The dump line formatter over tables of hex digit pairs and display characters, one entry per
// byte value, built at compile time.
#include "viewer/dump_line.h"

#include <array>
#include <cassert>

#include "state/run_state.h"

namespace {

struct DumpTables {
    std::array<std::array<char, 2>, 256> hex{};
    std::array<char, 256> screen{};
    std::array<char, 256> paper{};
};

constexpr DumpTables makeTables() {
    constexpr char digits[] = "0123456789ABCDEF";
    DumpTables tables;
    for (int b = 0; b < 256; ++b) {
        tables.hex[b] = {digits[b >> 4], digits[b & 15]};
        // Control codes would move the cursor or the paper: they show as blanks.
        const char shown = b < 32 ? ' ' : static_cast<char>(b);
        tables.screen[b] = shown;
        // The printer takes 127-159 as controls of its own.
        tables.paper[b] = b >= 127 && b <= 159 ? ' ' : shown;
    }
    return tables;
}

constexpr DumpTables tables = makeTables();

}  // namespace

void formatDumpLine(std::span<const unsigned char> bytes, int width, DumpMedium medium, std::string& text) {
    const int perLine = bytesPerLine(width);
    assert(perLine >= 1 && bytes.size() <= static_cast<std::size_t>(perLine));
    text.assign(dumpLineLength(width), ' ');
    char* hex = text.data();
    char* shown = text.data() + 3 * perLine + 2;
    const auto& display = medium == DumpMedium::paper ? tables.paper : tables.screen;
    for (unsigned char b : bytes) {
        hex[1] = tables.hex[b][0];
        hex[2] = tables.hex[b][1];
        hex += 3;
        *shown++ = display[b];
    }
}

void buildLine(RunState& state, const FileBytes& bytes) {
    assert(1 <= state.linePos && state.linePos <= state.fileLength);
    state.lineLast = lineLastFrom(state.linePos, bytesPerLine(state.lineWidth), state.fileLength);
    assert(bytes.holds(state.linePos, state.lineLast));
    const auto line = bytes.data.subspan(static_cast<std::size_t>(state.linePos - bytes.start),
                                         static_cast<std::size_t>(state.lineLast - state.linePos + 1));
    formatDumpLine(line, state.lineWidth, state.printingActive ? DumpMedium::paper : DumpMedium::screen,
                   state.lineText);
}
