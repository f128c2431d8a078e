// The viewer's failure handling. Every step of the viewer (drawing a page, waiting for a key,
// a prompt, handing lines to the printer) runs through a StepRunner: a step that fails is
// abandoned and repeated, with no change of state, a few times a second, until it succeeds or
// the user gives it up with Escape (within a listing S too; other keys typed meanwhile are
// dropped). While it keeps failing, row 25 says why and how to get out. A printer command that
// failed has lost the listing: that step is given up at once and its reason stays on row 25
// until the next key.
#pragma once

#include <exception>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class Console;
struct Key;

// A step given up: caught where the viewer goes back to waiting for a key (a listing ends on
// the way). Not a std::exception, so no step's own handling can swallow it.
struct StepAbandoned {};

class StepRunner {
public:
    // Where nobody can press Escape (stream mode), a step is given up after this many
    // failures, with one line on diagnostics (for a failed read of the input file the line
    // after the end says it).
    static constexpr int scriptedFailureLimit = 10;
    // The keys that give up a failing step: Escape, and within a listing S as well.
    enum class GiveUp { escape, escapeOrStop };
    static bool givesUp(const Key& key, GiveUp giveUp);

    // Diagnostics go to standard error, or to the stream given (as tests do). A failed read of
    // the input file (a FileError) is reported once per failing step, under inputName, for after
    // the screen is restored.
    explicit StepRunner(Console& console, std::string inputName = {})
        : console_(console), inputName_(std::move(inputName)) {}
    StepRunner(Console& console, std::ostream& diagnostics, std::string inputName = {})
        : console_(console), diagnostics_(&diagnostics), inputName_(std::move(inputName)) {}

    // Runs step until it returns and gives back what it returned; throws StepAbandoned when it
    // is given up. A step must change nothing before the operation that may fail has succeeded
    // (the printer channel keeps every byte it could not deliver), so repeating it is safe.
    template <typename Step>
    decltype(auto) run(std::string_view what, Step&& step, GiveUp giveUp = GiveUp::escape) {
        FailureRow row(console_);
        for (int failures = 1;; ++failures) {
            try {
                return step();
            } catch (const std::exception& failure) {
                pauseAfter(what, failure, failures, giveUp, row);
            }
        }
    }

    // The reason of the last step lost for good, on row 25 from before the next wait for a key
    // until that key has come.
    void showLastingNotice();
    void clearLastingNotice();
    // True once a step of the printer was given up while it failed: a listing was lost.
    bool listingLost() const { return listingLost_; }

private:
    // Row 25 while a step fails: the reason, and the row as it was once the step is over.
    class FailureRow {
    public:
        explicit FailureRow(Console& console) : console_(console) {}
        ~FailureRow() {
            if (saved_) restore();
        }
        FailureRow(const FailureRow&) = delete;
        FailureRow& operator=(const FailureRow&) = delete;
        void show(std::string_view text);

    private:
        void restore();
        Console& console_;
        std::optional<std::string> saved_;
    };

    // Waits before the next repetition; throws StepAbandoned when the step is given up.
    void pauseAfter(std::string_view what, const std::exception& failure, int failures, GiveUp giveUp,
                    FailureRow& row);
    // The line for standard error about a step given up: at once in stream mode, after the
    // screen is restored otherwise.
    void report(std::string_view what, const std::exception& failure);
    // Reports the step and gives it up.
    [[noreturn]] void abandon(std::string_view what, const std::exception& failure);

    Console& console_;
    std::ostream* diagnostics_ = nullptr;  // standard error when none is given
    std::string inputName_;
    bool listingLost_ = false;
    std::optional<std::string> lasting_;
    std::optional<std::string> lastingSaved_;  // row 25 before the lasting notice, while shown
};
