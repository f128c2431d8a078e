// The progress row of a long piece of work that Escape stops: from half a second on, row 25
// says how far it has got ("Writing... 37% (Esc stops)") every quarter of a second; the keyboard
// is looked at every 20 ms, Escape taken and other keys dropped. Where nothing is shown (stream
// mode) the row would only fill the transcript, so it is left out.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class Console;
class StepRunner;

class ProgressRow {
public:
    static constexpr auto delay = std::chrono::milliseconds(500);
    static constexpr auto interval = std::chrono::milliseconds(250);
    static constexpr auto keyInterval = std::chrono::milliseconds(20);

    ProgressRow(Console& console, StepRunner& steps, std::string_view what);
    // Between two steps of the work, `percent` done: true when Escape was pressed.
    bool stopRequested(int percent);

private:
    using Clock = std::chrono::steady_clock;
    Console& console_;
    StepRunner& steps_;
    std::string what_;
    Clock::time_point nextKeyLook_;
    Clock::time_point nextShow_;
};
