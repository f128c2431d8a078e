// Between the repetitions of a failing step: the pause that also watches for Escape, and the
// limit where no key can come.
#include "viewer/step_runner.h"

#include <ostream>

#include "console/console.h"

void StepRunner::pauseAfter(std::string_view what, const std::exception& failure, int failures) {
    if (console_.scripted()) {
        if (failures >= scriptedFailureLimit) {
            // Standard error is free to use only when no screen is drawn.
            diagnostics_ << "trelvix: " << what << ": " << failure.what() << '\n' << std::flush;
            throw StepAbandoned{};
        }
    }
    if (console_.escapeDuringRetry(pauseMilliseconds)) throw StepAbandoned{};
}
