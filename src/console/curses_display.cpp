// Terminal mode: setting the terminal up and back, drawing the model with its code page 437
// glyphs, and reading keys with poll() through the key decoder and the signal watch.
#define NCURSES_WIDECHAR 1
#include "console/curses_display.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "console/cp437.h"
#include "console/program_end.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned char escapeCode = 27;
constexpr auto pollInterval = 2ms;      // pollKey asks the terminal at most this often
constexpr auto refreshInterval = 30ms;  // and redraws at most this often
constexpr const char* sizeNotice = "Please enlarge the window to 80x25 or more";
// Cursor shapes of the Ss capability: a steady underline, and a steady block for insert mode.
constexpr int underlineShape = 4;
constexpr int blockShape = 2;

std::optional<std::string> terminfoString(const char* capability) {
    // tigetstr takes a non-const name in older curses headers.
    char* value = tigetstr(const_cast<char*>(capability));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
    return std::string(value);
}

bool tooSmall() { return LINES < Screen::rows || COLS < Screen::columns; }

std::string rowForShell(const std::string& row, bool utf8) {
    std::string out;
    const auto end = row.find_last_not_of(' ');
    if (end == std::string::npos) return out;
    for (std::size_t i = 0; i <= end; ++i) {
        const auto c = static_cast<unsigned char>(row[i]);
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            out += utf8 ? cp437::toUtf8(c) : std::string(".");
        }
    }
    return out;
}

}  // namespace

std::unique_ptr<CursesDisplay> CursesDisplay::open(std::string& failure) {
    // Only the character type: numbers and collation stay in the C locale for the rest of
    // the program.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current == nullptr || std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");

    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        failure = "TERM is not set";
        return nullptr;
    }
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        failure = "standard input and output are not both terminals";
        return nullptr;
    }

    std::unique_ptr<CursesDisplay> display(new CursesDisplay());
    display->utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Installed before ncurses starts, which then leaves these signals to us.
    try {
        display->signals_ = std::make_unique<SignalWatch>();
    } catch (const std::system_error& error) {
        display->restored_ = true;
        failure = std::string("cannot watch for signals: ") + error.what();
        return nullptr;
    }
    display->terminal_ = newterm(term, stdout, stdin);
    if (display->terminal_ == nullptr) {
        display->restored_ = true;
        failure = std::string("the terminal type \"") + term + "\" is not known to terminfo";
        return nullptr;
    }
    if (terminfoString("cup") == std::nullopt) {
        failure = std::string("the terminal type \"") + term + "\" cannot place the cursor";
        return nullptr;  // the destructor puts the terminal back
    }
    raw();
    noecho();
    nonl();
    // No meta(): it would switch xterm's Alt key to sending 8-bit characters, which arrive
    // as accented letters; the terminal's own Alt setting is left alone.
    keypad(stdscr, TRUE);  // the terminal sends the terminfo key strings
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);  // ncurses never reads the keys, so it must not stop drawing for them
    display->decoder_ = std::make_unique<KeyDecoder>(terminfoString, display->utf8_);
    display->shapeSet_ = terminfoString("Ss");
    display->shapeReset_ = terminfoString("Se");
    if (!terminfoString("smcup")) display->clearForShell_ = terminfoString("clear");
    erase();
    refresh();
    return display;
}

CursesDisplay::~CursesDisplay() {
    restore();
    if (terminal_ != nullptr) delscreen(terminal_);
}

void CursesDisplay::restore() noexcept {
    if (restored_) return;
    restored_ = true;
    curs_set(1);
    if (shapeChanged_) {
        // The terminal's own cursor shape comes back.
        std::string reset;
        if (shapeReset_) {
            reset = *shapeReset_;
        } else if (const char* s = tiparm(shapeSet_->c_str(), 0)) {
            reset = s;
        }
        std::fwrite(reset.data(), 1, reset.size(), stdout);
        std::fflush(stdout);
    }
    keypad(stdscr, FALSE);
    endwin();
}

std::string leftoverText(const Screen& screen, bool utf8) {
    std::string text;
    std::size_t kept = 0;  // the length up to the last row that is not empty
    for (int row = 1; row <= screen.cursorRow(); ++row) {
        text += rowForShell(screen.rowText(row), utf8);
        if (!text.empty() && text.back() != '\n') kept = text.size() + 1;
        text += '\n';
    }
    text.resize(kept);
    return text;
}

void CursesDisplay::finish(const Screen& screen) {
    restore();
    if (clearForShell_) {
        putp(clearForShell_->c_str());
        std::fflush(stdout);
    }
    const std::string text = leftoverText(screen, utf8_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void CursesDisplay::beep() { ::beep(); }

void CursesDisplay::drawRow(int row, const std::string& text, const std::bitset<Screen::columns>& highlights) {
    std::array<wchar_t, Screen::columns> glyphs;
    for (int column = 0; column < Screen::columns; ++column) {
        const auto c = static_cast<unsigned char>(text[column]);
        if (c >= 32 && c < 127) {
            glyphs[column] = c;
        } else {
            glyphs[column] = utf8_ ? static_cast<wchar_t>(cp437::toUnicode(c)) : L'.';
        }
    }
    // Each run of cells with the same mark is one write. Writing the last cell of the bottom
    // row reports an error (the cursor cannot move on), but the cell is drawn.
    for (int column = 0; column < Screen::columns;) {
        int end = column + 1;
        while (end < Screen::columns && highlights[end] == highlights[column]) ++end;
        attrset(highlights[column] ? A_REVERSE : A_NORMAL);
        mvaddnwstr(row - 1, column, glyphs.data() + column, end - column);
        column = end;
    }
    attrset(A_NORMAL);
}

void CursesDisplay::paint(const Screen& screen) {
    if (tooSmall()) {
        if (!noticeShown_) {
            if (cursorShown_ != 0) curs_set(0);
            cursorShown_ = 0;
            erase();
            mvaddnstr(0, 0, sizeNotice, COLS);
            refresh();
            noticeShown_ = true;
            drawnValid_ = false;
        }
        return;
    }
    if (noticeShown_) {
        erase();
        noticeShown_ = false;
    }
    if (drawnValid_ && screen.version() == paintedVersion_) return;
    for (int row = 1; row <= Screen::rows; ++row) {
        std::string text = screen.rowText(row);
        const auto highlights = screen.rowHighlights(row);
        if (!drawnValid_ || drawnRows_[row - 1] != text || drawnHighlights_[row - 1] != highlights) {
            drawRow(row, text, highlights);
            drawnRows_[row - 1] = std::move(text);
            drawnHighlights_[row - 1] = highlights;
        }
    }
    drawnValid_ = true;
    paintedVersion_ = screen.version();
    // Column 81 (a line end pending) shows on column 80.
    move(screen.cursorRow() - 1, std::min(screen.cursorColumn(), Screen::columns) - 1);
    // Hide before moving, show after, so the cursor never flashes on its way.
    if (!screen.cursorVisible() && cursorShown_ != 0) {
        curs_set(0);
        cursorShown_ = 0;
    }
    refresh();
    showCursor(screen);
    lastRefresh_ = Clock::now();
}

void CursesDisplay::showCursor(const Screen& screen) {
    if (!screen.cursorVisible()) return;
    const bool insert = screen.insertCursor();
    if (!shapeSet_) {
        // Without shapes the terminal's very visible cursor stands for the insert cursor.
        const int wanted = insert ? 2 : 1;
        if (cursorShown_ != wanted) {
            if (curs_set(wanted) == ERR) curs_set(1);
            cursorShown_ = wanted;
        }
        return;
    }
    if (cursorShown_ != 1) {
        curs_set(1);
        cursorShown_ = 1;
        shapeShown_ = -1;  // showing the cursor may have reset its shape
    }
    const int shape = insert ? blockShape : underlineShape;
    if (shape == shapeShown_) return;
    if (const char* sequence = tiparm(shapeSet_->c_str(), shape)) {
        std::fputs(sequence, stdout);
        std::fflush(stdout);
        shapeShown_ = shape;
        shapeChanged_ = true;
    }
}

void CursesDisplay::applyResize(const Screen& screen) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    erase();
    clearok(curscr, TRUE);  // the terminal may have lost or moved what it showed
    drawnValid_ = false;
    noticeShown_ = false;
    paint(screen);
}

void CursesDisplay::readInput() {
    std::array<char, 4096> bytes;
    const auto got = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got > 0) {
        pending_.append(bytes.data(), static_cast<std::size_t>(got));
        pendingSince_ = Clock::now();
        return;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The end of the terminal's input or an error: the terminal is gone, as at a hang-up.
    endProgram(128 + SIGHUP);
}

void CursesDisplay::decodePending(Clock::time_point now) {
    while (!pending_.empty()) {
        KeyDecode decoded = decoder_->decode(pending_);
        if (decoded.state == KeyDecode::State::partial) {
            if (now - pendingSince_ < std::chrono::milliseconds(KeyDecoder::escapeDelayMs)) return;
            decoded = decoder_->decodeAfterDelay(pending_);
        }
        if (decoded.state == KeyDecode::State::complete) queued_.push_back(decoded.key);
        pending_.erase(0, decoded.used);
    }
}

int CursesDisplay::partialRemainingMs(Clock::time_point now) const {
    const auto left = std::chrono::milliseconds(KeyDecoder::escapeDelayMs) - (now - pendingSince_);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::max<decltype(ms)>(ms, 0));
}

void CursesDisplay::pump(const Screen& screen, int timeoutMs, std::span<pollfd> others) {
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}, {signals_->fd(), POLLIN, 0}};
    fds.insert(fds.end(), others.begin(), others.end());
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    for (std::size_t i = 0; i < others.size(); ++i) others[i].revents = ready > 0 ? fds[i + 2].revents : 0;
    SignalWatch::endIfPending();
    if (ready > 0) {
        if ((fds[1].revents & POLLIN) != 0 && signals_->takeResize()) applyResize(screen);
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) readInput();
    } else if (ready < 0 && errno != EINTR) {
        endProgram(128 + SIGHUP);
    }
    decodePending(Clock::now());
}

Key CursesDisplay::waitKey(const Screen& screen) {
    assert(!restored_);
    for (;;) {
        paint(screen);
        if (!queued_.empty()) {
            const Key key = queued_.front();
            queued_.pop_front();
            return key;
        }
        pump(screen, pending_.empty() ? -1 : partialRemainingMs(Clock::now()));
    }
}

std::optional<Key> CursesDisplay::pollKey(const Screen& screen) {
    assert(!restored_);
    const auto now = Clock::now();
    if (now - lastRefresh_ >= refreshInterval) paint(screen);
    if (queued_.empty() && now - lastPoll_ >= pollInterval) {
        lastPoll_ = now;
        pump(screen, 0);
    }
    if (queued_.empty()) return std::nullopt;
    const Key key = queued_.front();
    queued_.pop_front();
    return key;
}

bool CursesDisplay::waitKeyOrReady(const Screen& screen, std::span<pollfd> fds, int milliseconds) {
    assert(!restored_);
    paint(screen);
    for (pollfd& fd : fds) fd.revents = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        if (!queued_.empty()) return true;
        int timeoutMs = -1;
        if (milliseconds >= 0) {
            const auto now = Clock::now();
            if (now >= deadline) return false;
            timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        }
        // An unfinished key sequence is settled when its delay is over.
        if (!pending_.empty()) {
            const int settle = partialRemainingMs(Clock::now());
            timeoutMs = timeoutMs < 0 ? settle : std::min(timeoutMs, settle);
        }
        pump(screen, timeoutMs, fds);
        lastPoll_ = Clock::now();
        if (std::any_of(fds.begin(), fds.end(), [](const pollfd& fd) { return fd.revents != 0; })) {
            return !queued_.empty();
        }
    }
}

bool CursesDisplay::takeEscape(const Screen& screen, int milliseconds) {
    assert(!restored_);
    paint(screen);
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        if (!queued_.empty()) {
            if (queued_.front() != Key::character(escapeCode)) return false;
            queued_.pop_front();
            return true;
        }
        const auto now = Clock::now();
        // An unfinished sequence is settled even after the deadline: it may be the Escape.
        int timeoutMs = 0;
        if (!pending_.empty()) {
            timeoutMs = partialRemainingMs(now);
        } else if (now < deadline) {
            timeoutMs = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        } else {
            return false;
        }
        pump(screen, timeoutMs);
    }
}
