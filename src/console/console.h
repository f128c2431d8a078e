// The console: the only way the program reaches the user and the printer. It owns the screen
// model, the line editor's replies and the printer's line layout, and reaches the user through
// a Display and the printer through a PrinterChannel.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

class Display;
class PrinterChannel;
struct PrinterLayout;
struct RefusedFile;
enum class PrinterGoal;
enum class NumberWidth;

class Console {
public:
    Console(Display& display, PrinterChannel& printer);

    // Screen output: the item rule, the character rule and the line end.
    void writeText(std::string_view text);
    void writeLine(std::string_view text = {});
    static std::string formatNumber(std::int64_t value);
    void writeNumber(std::int64_t value);

    // Absent arguments keep their current value.
    void setCursor(std::optional<int> row, std::optional<int> column, std::optional<bool> visible);
    void setScrollWindow(int top, int bottom);
    void resetScrollWindow();
    void clearWindow();
    // Reverse video for columns first..last of the row until they are written again. Only the
    // screen shows it; the stream transcript carries text alone.
    void highlightCells(int row, int firstColumn, int lastColumn);

    // Replies edited with the line editor. promptInteger reads a signed 16-bit value,
    // promptLong a signed 64-bit one; both ask again until the reply is accepted.
    std::string promptLine(std::string_view prompt);
    int promptInteger(std::string_view prompt);
    std::int64_t promptLong(std::string_view prompt);
    // The reply exactly as edited, for a caller that reads it by rules of its own.
    std::string promptEdited(std::string_view prompt);

    // Keys. readKey waits (blocking, never polling in a loop) and shows nothing (for a key
    // without a character code its code is 0); pollKey returns at once. Ctrl+Break, which is
    // also what a display answers at the end of its input, never returns: "*Break*" is written
    // and the program ends.
    Key readKey();
    std::optional<Key> pollKey();
    // The pause between the repetitions of anything that keeps failing (a directory search at
    // the prompts, a step of the viewer): one pace for all of them.
    static constexpr int retryPauseMilliseconds = 250;
    // Waits that pause (or the given time) and tells whether the user pressed Escape to give
    // the failing work up.
    bool escapeDuringRetry(int milliseconds = retryPauseMilliseconds);
    bool scripted() const;
    // See Display::keysMayCome.
    bool keysMayCome() const;
    // Ctrl+C where a key of its own ends the program (the viewer's key loop): "*Break*" and
    // the end of the program, as Ctrl+C in the line editor.
    [[noreturn]] void breakOff();

    // The printer: each call is one item of the printer rules. The bytes are taken into the
    // channel's buffer, which never fails; printerDeliver hands them to the printer.
    void printerWriteText(std::string_view text);
    void printerWriteLine(std::string_view text = {});
    // printerWriteLine of a text of `length` printable bytes (32 to 255) that fill(char*) writes.
    // When the line fits the rest of the printer line and the channel has room, fill writes
    // straight into the channel's buffer; otherwise the text goes through the general layout.
    // The bytes are those of printerWriteLine either way.
    template <typename Fill>
    void printerWriteFilledLine(std::size_t length, Fill&& fill) {
        if (char* place = reservePrinterLine(length)) {
            fill(place);
            commitPrinterLine(place, length);
            return;
        }
        std::string text(length, ' ');
        fill(text.data());
        printerWriteLine(text);
    }
    // printerWriteFilledLine of a line of at most maxLength printable bytes whose length
    // fill(char*) returns once it has written them.
    template <typename Fill>
    void printerWriteSizedLine(std::size_t maxLength, Fill&& fill) {
        if (char* place = reservePrinterLine(maxLength)) {
            commitPrinterLine(place, fill(place));
            return;
        }
        std::string text(maxLength, ' ');
        text.resize(fill(text.data()));
        printerWriteLine(text);
    }
    // Hands the printer what it takes (see PrinterGoal), waiting for the printer and the
    // keyboard together. True when the goal is reached; false as soon as a key is waiting
    // first (it is not taken), so that a slow printer never holds up the keyboard. Throws
    // PrinterError, and then or later the same bytes can be delivered again. A printer that
    // takes nothing (and a command that does not end after its listing) is a failure too: in a
    // terminal one that may clear, from printerStallNotice on, so that row 25 says so and the
    // listing can be given up; where nobody can press a key, one that loses the listing, once
    // the printer's patience is over.
    bool printerDeliver(PrinterGoal goal);
    static constexpr std::chrono::milliseconds printerStallNotice{1000};
    static constexpr std::chrono::milliseconds defaultPrinterPatience{30000};
    void setPrinterPatience(std::chrono::milliseconds patience) { printerPatience_ = patience; }
    // True while printerDeliver(keepUp) has nothing to do (a regular file between its large
    // writes): no need to call it.
    bool printerKeepsUp() const { return printerTaken_ < printerBacklog_; }
    // The listing is given up: what the printer has not taken is dropped.
    void printerAbandon();
    // A file no listing may reach (the input file): the printer refuses to be it.
    void printerRefuses(const RefusedFile& file);
    void setPrinterWidth(int width);  // 1 to 255; 255 means no limit
    int printerWidth() const { return printerWidth_; }
    int printerColumn() const { return printerColumn_; }

    // Row 25 as a notice line, outside every window rule: the text cut at column 80, the
    // cursor and the transcript untouched. Returns the row as it was, to be put back.
    std::string replaceNoticeRow(std::string_view text);
    // A line for the transcript alone (stream mode), of what the screen shows outside the
    // written text, such as a notice on row 25; the screen model is untouched.
    void transcribeLine(std::string_view text);

    const Screen& screen() const { return screen_; }

    // Lines for standard error, each once however often it is reported, that the program's
    // entry writes after the screen is restored ("trelvix: NAME: open: No such file or
    // directory").
    void reportAfterRestore(std::string line);
    const std::vector<std::string>& reportsAfterRestore() const { return reports_; }
    // Moves what the printer channel has to say after the end into the reports.
    void takePrinterReports();

private:
    // The character rule for each character of the text, without the item rule.
    void writeCharacters(std::string_view text);
    // Writes the prompt, lets the user edit a reply and returns it as edited after Enter.
    std::string editReply(std::string_view prompt);
    // Asks until the reply is a number that fits the width.
    std::int64_t promptNumber(std::string_view prompt, NumberWidth width);
    // The refusal of a reply: an empty row, "Overflow" when it is one, "Redo from start".
    void redoFromStart(bool overflow);
    Key checkBreak(Key key);
    void lineEnd();
    void sendToPrinter(const PrinterLayout& out);
    // Throws the failure of a printer that has taken nothing for too long; starts the clock
    // when it was not running.
    void checkPrinterStall();
    // Room in the channel for a line of length printable bytes and its line end, when the line
    // fits the rest of the printer line; null otherwise.
    char* reservePrinterLine(std::size_t length);
    void commitPrinterLine(char* place, std::size_t length);

    Display& display_;
    PrinterChannel& printer_;
    Screen screen_;
    int printerWidth_ = 80;
    int printerColumn_ = 0;
    // Bytes taken since the last delivery, and how many the channel lets wait for the next.
    std::size_t printerTaken_ = 0;
    std::size_t printerBacklog_ = 0;
    // Since when the printer has taken nothing while it was waited for (none: it is not behind).
    std::optional<std::chrono::steady_clock::time_point> printerIdleSince_;
    std::chrono::milliseconds printerPatience_ = defaultPrinterPatience;
    std::vector<std::string> reports_;
};
