// Terminal mode: the screen model drawn with ncursesw in the terminal's alternate screen, keys
// read from the terminal and decoded through terminfo. ncurses only draws; the key bytes are
// read here with poll(), so waiting never spins and signals wake the wait.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "console/display.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/signals.h"

struct screen;  // ncurses' SCREEN

// What stays in the shell after the program: the model's rows from row 1 to the cursor's row,
// trailing blanks removed, trailing empty rows dropped, each row ended by a line feed; bytes
// outside 32-126 as their UTF-8 glyphs, or as "." when the terminal is not UTF-8.
std::string leftoverText(const Screen& screen, bool utf8);

class CursesDisplay : public Display {
public:
    // Sets the terminal up; on failure returns null and says why in one line.
    static std::unique_ptr<CursesDisplay> open(std::string& failure);
    ~CursesDisplay() override;  // restores the terminal if finish() was not reached

    void transcribeChar(unsigned char) override {}
    void transcribeLineEnd() override {}
    // These four throw ProgramEnd{128 + signal} when SIGTERM, SIGHUP, SIGINT or SIGQUIT
    // arrived, and ProgramEnd{128 + SIGHUP} when the terminal went away.
    Key waitKey(const Screen& screen) override;
    std::optional<Key> pollKey(const Screen& screen) override;
    bool takeEscape(const Screen& screen, int milliseconds) override;
    bool waitKeyOrReady(const Screen& screen, std::span<pollfd> fds, int milliseconds) override;
    bool scripted() const override { return false; }
    void beep() override;
    void finish(const Screen& screen) override;

private:
    using Clock = std::chrono::steady_clock;

    CursesDisplay() = default;

    // Brings the terminal up to date with the model (or shows the size notice).
    void paint(const Screen& screen);
    void drawRow(int row, const std::string& text, const std::bitset<Screen::columns>& highlights);
    // One poll() of the terminal, the signal pipe and the other descriptors (their revents are
    // filled in) for up to `timeoutMs` (-1: no limit), then whatever arrived is read and
    // decoded.
    void pump(const Screen& screen, int timeoutMs, std::span<pollfd> others = {});
    void readInput();
    void decodePending(Clock::time_point now);
    // Milliseconds until the bytes of an unfinished sequence count on their own.
    int partialRemainingMs(Clock::time_point now) const;
    void applyResize(const Screen& screen);
    // Shows or hides the cursor, as an underline or, while a reply is edited in insert mode, as
    // a block.
    void showCursor(const Screen& screen);
    void restore() noexcept;

    std::unique_ptr<SignalWatch> signals_;
    screen* terminal_ = nullptr;
    std::unique_ptr<KeyDecoder> decoder_;
    bool utf8_ = false;
    bool restored_ = false;

    std::string pending_;  // bytes read but not yet a key: an unfinished sequence
    Clock::time_point pendingSince_{};
    std::deque<Key> queued_;  // decoded keys not yet taken

    // What the terminal shows, so that only changed rows are drawn again.
    std::array<std::string, Screen::rows> drawnRows_;
    std::array<std::bitset<Screen::columns>, Screen::rows> drawnHighlights_{};
    bool drawnValid_ = false;
    std::uint64_t paintedVersion_ = 0;
    bool noticeShown_ = false;
    int cursorShown_ = -1;  // the last curs_set value, -1 before the first
    // The terminal's cursor shape capabilities (DECSCUSR), when it has them.
    std::optional<std::string> shapeSet_;
    std::optional<std::string> shapeReset_;
    // Without an alternate screen (no smcup: vt100, linux) the drawn page stays on the normal
    // screen; this clears it before the rows are written for the shell.
    std::optional<std::string> clearForShell_;
    int shapeShown_ = -1;  // the last shape sent, -1 when unknown
    bool shapeChanged_ = false;

    Clock::time_point lastPoll_{};
    Clock::time_point lastRefresh_{};
};
