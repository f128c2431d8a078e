// A Display for tests: keys come from queues filled by the test, written text is kept as a
// transcript ("\n" for every line end), beeps and waits are counted. With nothing left to wait
// for it answers Ctrl+Break, as stream mode does at the end of its input.
#pragma once

#include <poll.h>

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/display.h"
#include "console/keys.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "console/screen.h"

class ScriptedDisplay : public Display {
public:
    // Keys that waitKey returns, in order.
    std::deque<Key> keys;
    // Keys already typed ahead: the only ones pollKey and takeEscape see, and the first ones
    // waitKey takes. Empty by default, as in stream mode.
    std::deque<Key> typedAhead;

    std::string transcript;
    int beeps = 0;
    int waits = 0;           // calls of waitKey
    int escapeChecks = 0;    // calls of takeEscape
    int readyWaits = 0;      // calls of waitKeyOrReady
    int finishes = 0;
    bool isScripted = true;  // what scripted() answers

    // Queues keys for waitKey from bytes with the stream-mode rules: "\n" and "\r" are Enter
    // (13), a byte 0 and the byte after it are one extended key, any other byte is its own key.
    // Write extended keys with an explicit length, e.g. std::string_view("\0\x51", 2), or use
    // the sv literal: "ab\0\x48"sv.
    void type(std::string_view bytes) {
        for (Key key : keysFrom(bytes)) keys.push_back(key);
    }
    void typeAhead(std::string_view bytes) {
        for (Key key : keysFrom(bytes)) typedAhead.push_back(key);
    }

    static std::deque<Key> keysFrom(std::string_view bytes) {
        std::deque<Key> result;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == '\n' || b == '\r') {
                result.push_back(Key::character(13));
            } else if (b == 0) {
                const auto scanCode = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++i]) : 0;
                result.push_back(Key::extended(scanCode));
            } else {
                result.push_back(Key::character(b));
            }
        }
        return result;
    }

    void transcribeChar(unsigned char c) override { transcript += static_cast<char>(c); }
    void transcribeLineEnd() override { transcript += '\n'; }

    Key waitKey(const Screen&) override {
        ++waits;
        if (!typedAhead.empty()) return take(typedAhead);
        if (!keys.empty()) return take(keys);
        return Key::ctrlBreak();
    }
    std::optional<Key> pollKey(const Screen&) override {
        if (typedAhead.empty()) return std::nullopt;
        return take(typedAhead);
    }
    bool takeEscape(const Screen&, int) override {
        ++escapeChecks;
        if (typedAhead.empty() || typedAhead.front() != Key::character(27)) return false;
        typedAhead.pop_front();
        return true;
    }
    // Waits on the descriptors for real, so that channels on real files can be tested.
    bool waitKeyOrReady(const Screen&, std::span<pollfd> fds, int milliseconds) override {
        ++readyWaits;
        if (!typedAhead.empty()) return true;
        ::poll(fds.data(), fds.size(), milliseconds);
        return false;
    }
    bool scripted() const override { return isScripted; }
    void beep() override { ++beeps; }
    void finish(const Screen&) override { ++finishes; }

private:
    static Key take(std::deque<Key>& queue) {
        Key key = queue.front();
        queue.pop_front();
        return key;
    }
};

// A console on a scripted display and a printer in memory.
struct ScriptedConsole {
    ScriptedDisplay display;
    MemoryPrinter printer;
    Console console{display, printer};
};

// A screen row without its trailing blanks.
inline std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Runs the action and gives the status of the ProgramEnd it ends with, or -1 when it returns.
template <typename Action>
int endStatusOf(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}
