// The viewer's failure handling. Every step of the viewer (drawing a page, waiting for a key,
// a prompt, one printer item) runs through a StepRunner: a step that fails is abandoned and
// repeated, with no message and no change of state, a few times a second, until it succeeds
// or the user gives it up with Escape (other keys typed meanwhile are dropped).
#pragma once

#include <exception>
#include <iosfwd>
#include <string_view>

class Console;

// A step given up: caught where the viewer goes back to waiting for a key (a listing ends on
// the way). Not a std::exception, so no step's own handling can swallow it.
struct StepAbandoned {};

class StepRunner {
public:
    static constexpr int pauseMilliseconds = 250;
    // Where nobody can press Escape (stream mode), a step is given up after this many
    // failures, with one line on diagnostics.
    static constexpr int scriptedFailureLimit = 10;

    // Diagnostics to standard error, or to the stream given.
    explicit StepRunner(Console& console) : console_(console) {}
    StepRunner(Console& console, std::ostream& diagnostics) : console_(console), diagnostics_(&diagnostics) {}

    // Runs step until it returns and gives back what it returned; throws StepAbandoned when it
    // is given up. A step must change nothing before the operation that may fail has succeeded
    // (the printer channel takes no byte of an item it refuses), so repeating it is safe.
    template <typename Step>
    decltype(auto) run(std::string_view what, Step&& step) {
        for (int failures = 1;; ++failures) {
            try {
                return step();
            } catch (const std::exception& failure) {
                pauseAfter(what, failure, failures);
            }
        }
    }

private:
    // Waits before the next repetition; throws StepAbandoned when the step is given up.
    void pauseAfter(std::string_view what, const std::exception& failure, int failures);

    Console& console_;
    std::ostream* diagnostics_ = nullptr;
};
