// What the viewer tests share: a display whose keys, polls and Escape answers are scripted and
// whose transcript is kept, a console over it and a printer in memory, and input files made
// from given bytes.
#pragma once

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "console/keys.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "state/field_types.h"
#include "state/run_state.h"
#include "support/scripted_display.h"
#include "support/temp_dir.h"
#include "definition/find_reply_reader.h"
#include "viewer/prompt_rows.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

class FakeDisplay : public Display {
public:
    // Keys come in batches: a batch is what the user types while the program waits once, so
    // pollKey sees only the rest of the current batch.
    std::deque<std::deque<Key>> batches;
    // When not empty, pollKey answers from here first (one answer a call).
    std::deque<std::optional<Key>> pollAnswers;
    // Called at every pause between two repetitions of a failing step; true means Escape.
    std::function<bool(int pause)> onPause;
    std::function<void()> beforeWait;
    std::function<void()> onLineEnd;
    std::function<void(int wait)> onReadyWait;
    bool isScripted = false;
    std::string transcript;
    int pauses = 0;
    int polls = 0;
    int readyWaits = 0;

    void type(std::initializer_list<Key> keys) { batches.emplace_back(keys); }
    // Each byte a key typed while the program waits ("\r" is Enter).
    void typeEach(std::string_view bytes) {
        for (char c : bytes) batches.push_back({Key::character(static_cast<unsigned char>(c))});
    }

    void transcribeChar(unsigned char c) override { transcript += static_cast<char>(c); }
    void transcribeLineEnd() override {
        transcript += '\n';
        if (onLineEnd) onLineEnd();
    }
    Key waitKey(const Screen&) override {
        if (beforeWait) beforeWait();
        while (!batches.empty() && batches.front().empty()) batches.pop_front();
        if (batches.empty()) return Key::ctrlBreak();
        Key key = batches.front().front();
        batches.front().pop_front();
        return key;
    }
    std::optional<Key> pollKey(const Screen&) override {
        ++polls;
        if (!pollAnswers.empty()) {
            auto answer = pollAnswers.front();
            pollAnswers.pop_front();
            return answer;
        }
        if (batches.empty() || batches.front().empty()) return std::nullopt;
        Key key = batches.front().front();
        batches.front().pop_front();
        return key;
    }
    bool takeEscape(const Screen&, int) override {
        ++pauses;
        return onPause ? onPause(pauses) : false;
    }
    // A wait for a slow printer: onReadyWait may type keys; true when a key is then waiting.
    bool waitKeyOrReady(const Screen&, std::span<pollfd>, int) override {
        ++readyWaits;
        if (onReadyWait) onReadyWait(readyWaits);
        if (!pollAnswers.empty()) return pollAnswers.front().has_value();
        return !batches.empty() && !batches.front().empty();
    }
    bool scripted() const override { return isScripted; }
    void beep() override {}
    void finish(const Screen&) override {}
};

constexpr Key ch(char c) { return Key::character(static_cast<unsigned char>(c)); }
constexpr Key ext(unsigned char scanCode) { return Key::extended(scanCode); }

// A printer whose deliveries (of bytes taken and waiting) number `from` to `from + count - 1`
// (counted from 1) fail, and whose next `behind` deliveries find it busy (a slow printer: the
// bytes stay waiting and the caller waits for it). Without `room` it gives no room, so every
// byte is sent; with it, the reserves it answers true for (counted from 1) get room, which
// starts out as bytes 0 so that a byte left unwritten shows.
class FlakyPrinter : public PrinterChannel {
public:
    int from = 0;
    int count = 0;
    int behind = 0;
    int lostAt = 0;  // this delivery fails as a printer command that lost the listing
    std::string notReadyReason = "printer not ready";
    std::string lostDetail = "lp: no destination";  // what the failed command last said
    int deliveries = 0;
    int abandoned = 0;
    std::function<void(int delivery)> onDeliver;
    std::string bytes;    // delivered
    std::string waiting;  // taken, not yet delivered
    int reserves = 0;
    int commits = 0;
    std::function<bool(int reserve)> room;

    void send(std::string_view text) override { waiting.append(text); }
    bool deliver(PrinterGoal) override {
        if (waiting.empty()) return true;
        ++deliveries;
        if (onDeliver) onDeliver(deliveries);
        if (deliveries >= from && deliveries < from + count) throw PrinterError(notReadyReason);
        if (deliveries == lostAt) {
            throw PrinterError("|lp: exited with status 1", PrinterError::Kind::listingLost, lostDetail);
        }
        if (behind > 0) {
            --behind;
            return false;
        }
        bytes += waiting;
        waiting.clear();
        return true;
    }
    std::size_t pending() const override { return waiting.size(); }
    void abandonListing() override {
        ++abandoned;
        waiting.clear();
    }
    char* reserve(std::size_t n) override {
        ++reserves;
        if (!room || !room(reserves)) return nullptr;
        room_.assign(n, '\0');
        return room_.data();
    }
    void commit(std::size_t n) override {
        ++commits;
        waiting.append(room_, 0, n);
    }

private:
    std::string room_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes 0, 1, 2, ... 255, 0, 1, ... : every byte value, and each position's byte is known.
inline std::string countingBytes(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// A viewer run: the state with file 1 open on the given bytes, a console over a FakeDisplay,
// and a printer.
struct ViewerRig {
    explicit ViewerRig(const std::string& bytes, const std::string& name = "input.bin")
        : path((dir.path() / name).string()), console(display, printer) {
        writeBytes(path, bytes);
        state.inName = "DATA.BIN";
        state.files.input = InputFile::open(path);
    }

    // The state startViewer leaves behind for the page of the given start.
    void asViewer(std::int64_t pageStart = 1) {
        view = ViewerState{};
        view.pageStart = pageStart;
        state.fileLength = state.files.input->length();
        console.setPrinterWidth(80);
        useWindow(console, pageWindow);
    }

    std::string row(int r) const { return console.screen().rowText(r); }

    TempDir dir{"trelvix-viewer"};
    std::string path;
    FakeDisplay display;
    FlakyPrinter printer;
    Console console;
    RunState state;
    ViewerState view;
};

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A display that, once a search asked with `prompt` has run for a while, notes rows 24 and 25
// and presses Escape; with otherKeys, it offers other keys now and then meanwhile, which the
// search is to drop.
class PatientDisplay : public FakeDisplay {
public:
    PatientDisplay(std::string prompt, bool otherKeys) : prompt_(std::move(prompt)), otherKeys_(otherKeys) {}

    std::optional<Key> pollKey(const Screen& screen) override {
        if (screen.rowText(24).starts_with(prompt_)) {
            const auto now = std::chrono::steady_clock::now();
            if (!searchSeen) searchStart = now;
            searchSeen = true;
            if (now - searchStart > std::chrono::milliseconds(900)) {
                row24 = trimmed(screen.rowText(24));
                row25 = trimmed(screen.rowText(25));
                return Key::character(27);
            }
            if (otherKeys_ && ++polls % 2 == 0) return Key::character('x');
            return std::nullopt;
        }
        return FakeDisplay::pollKey(screen);
    }

    bool searchSeen = false;
    std::chrono::steady_clock::time_point searchStart;
    std::string row24;
    std::string row25;

private:
    std::string prompt_;
    bool otherKeys_;
};

// The viewer over the rig to the end of the program; its exit status.
inline int runViewer(ViewerRig& rig) {
    try {
        startViewer(rig.state, rig.console, readFindReply, rig.view);
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

// A field line of a RECORD section: its type, STRING's size, and its name (none: nullptr).
struct FieldLine {
    int typeIndex;
    int size;
    const char* name;
};

// The layout a RECORD section of these lines gives.
inline RecordLayout recordLayoutOf(std::initializer_list<FieldLine> fields) {
    RecordLayout layout;
    layout.declared = true;
    for (const FieldLine& f : fields) {
        RecordField field{f.typeIndex, f.typeIndex == stringTypeIndex ? f.size : fieldTypeTable[f.typeIndex - 1].size, 0};
        if (f.name != nullptr) {
            layout.fieldNames.emplace_back(f.name);
            field.nameIndex = layout.fieldCount();
        }
        layout.entries.push_back(field);
    }
    return layout;
}

// The starting bytes of the headers the viewer drew, in order.
inline std::vector<long long> drawnPages(const std::string& transcript) {
    std::vector<long long> starts;
    const std::regex header("Starting Byte =  ([0-9]+) ");
    for (auto it = std::sregex_iterator(transcript.begin(), transcript.end(), header); it != std::sregex_iterator(); ++it)
        starts.push_back(std::stoll((*it)[1]));
    return starts;
}
