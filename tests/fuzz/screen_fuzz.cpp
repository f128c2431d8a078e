// Fuzz target: the screen model, the line editor and the console's prompts over a scripted
// display, driven by random writes, windows, cursor moves and key sequences. After every
// operation no cursor, window or edit position may lie outside its bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "fuzz/table_invariants.h"
#include "support/scripted_display.h"

namespace {

void checkScreen(const Screen& screen) {
    require(screen.windowTop() >= 1 && screen.windowTop() <= screen.windowBottom() &&
                screen.windowBottom() <= Screen::rows,
            "scrolling window outside the screen");
    require(screen.cursorRow() >= 1 && screen.cursorRow() <= Screen::rows, "cursor row outside the screen");
    require(screen.cursorColumn() >= 1 && screen.cursorColumn() <= Screen::columns + 1,
            "cursor column outside the screen");
    require((screen.cursorRow() >= screen.windowTop() && screen.cursorRow() <= screen.windowBottom()) ||
                screen.cursorRow() == Screen::rows,
            "cursor outside the window and not on row 25");
}

// Keys as a user could type them: mostly characters, the editing keys, Enter now and then.
Key drawKey(FuzzedDataProvider& data) {
    static constexpr unsigned char scans[] = {scan::home,  scan::up,       scan::pageUp,   scan::left,
                                              scan::right, scan::end,      scan::down,     scan::pageDown,
                                              scan::insert, scan::del,     scan::ctrlLeft, scan::ctrlRight,
                                              scan::ctrlEnd, scan::ctrlHome, scan::f1,      scan::f12};
    switch (data.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: return Key::extended(scans[data.ConsumeIntegralInRange<std::size_t>(0, std::size(scans) - 1)]);
    case 1: return Key::character(8);
    case 2: return Key::character(data.ConsumeIntegralInRange<unsigned char>(1, 31));
    case 3: return Key::extended(data.ConsumeIntegral<unsigned char>());
    default: return Key::character(data.ConsumeIntegralInRange<unsigned char>(32, 255));
    }
}

// Keys for one reply: a run of keys and a final Enter, or, now and then, a long run of one
// character that reaches the reply's limit.
void queueReply(FuzzedDataProvider& data, ScriptedDisplay& display) {
    if (data.ConsumeIntegralInRange<int>(0, 15) == 0) {
        const auto c = data.ConsumeIntegralInRange<unsigned char>(32, 126);
        for (int i = 0; i < 300; ++i) display.keys.push_back(Key::character(c));
    }
    const int count = data.ConsumeIntegralInRange<int>(0, 120);
    for (int i = 0; i < count && data.remaining_bytes() > 0; ++i) {
        const Key key = drawKey(data);
        // Ctrl+C ends the program; keep it rare so that long sessions are explored.
        if (key == Key::character(3) && data.ConsumeIntegralInRange<int>(0, 7) != 0) continue;
        display.keys.push_back(key);
    }
    display.keys.push_back(Key::character(13));
}

void fuzzLineEditor(FuzzedDataProvider& data) {
    LineEditor editor;
    const int count = data.ConsumeIntegralInRange<int>(0, 600);
    for (int i = 0; i < count && data.remaining_bytes() > 0; ++i) {
        const LineEditor::Outcome outcome = editor.apply(drawKey(data));
        require(editor.text().size() <= LineEditor::lineLimit, "reply beyond 255 characters");
        require(editor.position() <= editor.text().size(), "edit position beyond the text");
        if (outcome == LineEditor::Outcome::enter || outcome == LineEditor::Outcome::breakOff) break;
    }
}

// The scripted display without its transcript, which nothing here reads: keeping it would copy
// every character written and every reply.
class UntranscribedDisplay : public ScriptedDisplay {
public:
    void transcribeChar(unsigned char) override {}
    void transcribeLineEnd() override {}
};

struct FuzzConsole {
    UntranscribedDisplay display;
    MemoryPrinter printer;
    Console console{display, printer};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    FuzzConsole s;
    Console& console = s.console;
    try {
        while (data.remaining_bytes() > 0) {
            const Screen& screen = console.screen();
            switch (data.ConsumeIntegralInRange<int>(0, 11)) {
            case 0: console.writeText(data.ConsumeRandomLengthString(200)); break;
            case 1: console.writeLine(data.ConsumeRandomLengthString(100)); break;
            case 2: console.writeNumber(data.ConsumeIntegral<std::int64_t>()); break;
            case 3: {
                const int top = data.ConsumeIntegralInRange<int>(1, Screen::rows);
                console.setScrollWindow(top, data.ConsumeIntegralInRange<int>(top, Screen::rows));
                break;
            }
            case 4: console.resetScrollWindow(); break;
            case 5: console.clearWindow(); break;
            case 6: {
                // Any place the console allows: a row of the window or row 25, columns 1 to 80
                // (column 81 is reached only by writing).
                int row = data.ConsumeIntegralInRange<int>(screen.windowTop(), screen.windowBottom() + 1);
                if (row > screen.windowBottom()) row = Screen::rows;
                console.setCursor(row, data.ConsumeIntegralInRange<int>(1, Screen::columns), data.ConsumeBool());
                break;
            }
            case 7: {
                queueReply(data, s.display);
                const std::string reply = console.promptLine(data.ConsumeRandomLengthString(90));
                require(reply.size() <= LineEditor::lineLimit, "promptLine reply beyond 255 characters");
                break;
            }
            case 8: {
                queueReply(data, s.display);
                const int value = console.promptInteger(data.ConsumeRandomLengthString(90));
                require(value >= -32768 && value <= 32767, "promptInteger value out of range");
                break;
            }
            case 9: queueReply(data, s.display); console.promptLong(data.ConsumeRandomLengthString(90)); break;
            case 10: fuzzLineEditor(data); break;
            default: {
                const int row = data.ConsumeIntegralInRange<int>(1, Screen::rows);
                (void)screen.rowText(row);
                (void)screen.cell(row, data.ConsumeIntegralInRange<int>(1, Screen::columns));
                break;
            }
            }
            checkScreen(console.screen());
            // Keys left over from a reply refused and asked again are not carried on.
            s.display.keys.clear();
        }
    } catch (const ProgramEnd&) {
        // Ctrl+C or the keys running out at a number prompt: the program's end.
        checkScreen(console.screen());
    }
    return 0;
}
