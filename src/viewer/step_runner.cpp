// Between the repetitions of a failing step: the pause that watches for Escape, and the limit
// where no key can come.
#include "viewer/step_runner.h"

#include <cstdio>
#include <ostream>

#include "console/console.h"
#include "console/keys.h"

namespace {
constexpr unsigned char escapeKey = 27;
}  // namespace

void StepRunner::pauseAfter(std::string_view what, const std::exception& failure, int failures) {
    if (console_.scripted()) {
        if (failures >= scriptedFailureLimit) {
            // Standard error is free to use only when no screen is drawn.
            if (diagnostics_ != nullptr) {
                *diagnostics_ << "trelvix: " << what << ": " << failure.what() << '\n' << std::flush;
            } else {
                std::fprintf(stderr, "trelvix: %.*s: %s\n", static_cast<int>(what.size()), what.data(), failure.what());
            }
            throw StepAbandoned{};
        }
    } else {
        // A key typed in front of Escape would hide it from the pause and cut the pause
        // short; the failing step has no use for keys, so they are dropped here.
        while (const auto key = console_.pollKey()) {
            if (*key == Key::character(escapeKey)) throw StepAbandoned{};
        }
    }
    if (console_.escapeDuringRetry(pauseMilliseconds)) throw StepAbandoned{};
}
