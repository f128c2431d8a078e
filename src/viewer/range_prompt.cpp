// The two questions of R and the line between them.
#include "viewer/range_prompt.h"

#include <string>

#include "console/console.h"
#include "viewer/step_runner.h"

// Each question is a step of its own, repeated until the reply is in range, so the pair returned
// keeps 1 <= start <= end <= last. The caller's last must be at least 1, or no start is ever
// accepted.
std::pair<std::int64_t, std::int64_t> askRange(Console& console, StepRunner& steps, std::string_view unit,
                                               std::int64_t last) {
    const std::string word(unit);
    std::string lower = word;
    // Only A to Z change: "Record" becomes "record" for the step names.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string startPrompt = "Enter Start " + word + " >";
    const std::string endPrompt = "Enter End " + word + " >";
    std::int64_t start = 0;
    do {
        start = steps.run("asking for the start " + lower, [&] { return console.promptLong(startPrompt); });
    } while (start < 1 || start > last);
    std::int64_t end = 0;
    do {
        // Written again before each retry: with start 5 and last 90, replies of 3 or 91 bring it
        // back, while 5 is accepted.
        steps.run("asking for the end " + lower, [&] {
            console.writeText("Start " + word + " = ");
            console.writeNumber(start);
            console.writeText("Last " + word + " = ");
            console.writeNumber(last);
            console.writeLine();
        });
        end = steps.run("asking for the end " + lower, [&] { return console.promptLong(endPrompt); });
    } while (end < start || end > last);
    return {start, end};
}
