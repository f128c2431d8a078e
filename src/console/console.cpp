// The console operations over the screen model, the display and the printer channel.
// (Replies, keys and the printer are filled in by the console work; until then they end the
// program.)
#include "console/console.h"

#include "console/display.h"
#include "console/printer_channel.h"
#include "console/program_end.h"

Console::Console(Display& display, PrinterChannel& printer) : display_(display), printer_(printer) {}

void Console::writeText(std::string_view text) {
    int left = Screen::columns - screen_.cursorColumn() + 1;
    if (static_cast<int>(text.size()) > left && screen_.cursorColumn() != 1) {
        screen_.lineEnd();
        display_.transcribeLineEnd();
    }
    for (unsigned char c : text) {
        if (screen_.cursorColumn() > Screen::columns) display_.transcribeLineEnd();
        screen_.putChar(c);
        display_.transcribeChar(c);
    }
}

void Console::writeLine(std::string_view text) {
    writeText(text);
    screen_.lineEnd();
    display_.transcribeLineEnd();
}

std::string Console::formatNumber(std::int64_t value) {
    std::string digits;
    // Work on the negative side so the smallest value needs no special case.
    std::int64_t n = value < 0 ? value : -value;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' - n % 10));
        n /= 10;
    } while (n != 0);
    return (value < 0 ? "-" : " ") + digits + " ";
}

void Console::writeNumber(std::int64_t value) { writeText(formatNumber(value)); }

void Console::setCursor(std::optional<int> row, std::optional<int> column, std::optional<bool> visible) {
    if (row || column) screen_.moveCursor(row.value_or(screen_.cursorRow()), column.value_or(screen_.cursorColumn()));
    if (visible) screen_.setCursorVisible(*visible);
}

void Console::setScrollWindow(int top, int bottom) { screen_.setWindow(top, bottom); }
void Console::resetScrollWindow() { screen_.setWindow(1, Screen::rows); }
void Console::clearWindow() { screen_.clearWindow(); }

std::string Console::promptLine(std::string_view) { endProgram(); }
int Console::promptInteger(std::string_view) { endProgram(); }
std::int64_t Console::promptLong(std::string_view) { endProgram(); }
Key Console::readKey() { return display_.waitKey(screen_); }
std::optional<Key> Console::pollKey() { return display_.pollKey(screen_); }
Key Console::waitKey() { return display_.waitKey(screen_); }
bool Console::escapeDuringRetry(int milliseconds) { return display_.takeEscape(screen_, milliseconds); }
bool Console::scripted() const { return display_.scripted(); }

void Console::printerWriteText(std::string_view text) { printer_.send(text); }
void Console::printerWriteLine(std::string_view text) {
    printer_.send(std::string(text) + "\r\n");
}
void Console::printerFlush() { printer_.flush(); }
void Console::setPrinterWidth(int width) { printerWidth_ = width; }
