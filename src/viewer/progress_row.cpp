// The progress row's clock, its text on row 25 and the look at the keyboard.
#include "viewer/progress_row.h"

#include <optional>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen.h"
#include "viewer/step_runner.h"

// Keeps two deadlines on one steady clock, one for the keyboard and one for the row; the work
// calls stopRequested between its steps, and a call that comes before both only reads the clock.
ProgressRow::ProgressRow(Console& console, StepRunner& steps, std::string_view what)
    : console_(console), steps_(steps), what_(what) {
    const auto now = Clock::now();
    nextKeyLook_ = now + keyInterval;
    nextShow_ = now + delay;
}

bool ProgressRow::stopRequested(int percent) {
    const auto now = Clock::now();
    if (now >= nextKeyLook_) {
        nextKeyLook_ = now + keyInterval;
        const bool escape = steps_.run("reading the keyboard", [&] {
            // Keys waiting ahead of an Escape are taken off first, so they cannot hide it.
            while (const auto key = console_.pollKey()) {
                if (*key == Key::character(code::escape)) return true;
            }
            return false;
        });
        if (escape) return true;
    }
    if (now >= nextShow_ && !console_.scripted()) {
        // Counted from now, not from the missed deadline, so a slow step is followed by one row
        // and not by several at once.
        nextShow_ = now + interval;
        console_.setCursor(Screen::rows, 1, std::nullopt);
        console_.writeText(what_ + " " + std::to_string(percent) + "% (Esc stops)");
    }
    return false;
}
