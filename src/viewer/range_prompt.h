// R's questions, for bytes and for records alike, in the prompt window: the start until it lies
// in 1..last, then a line with the start and the last one, and the end until it lies in
// start..last.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

class Console;
class StepRunner;

// unit is "Byte" or "Record": "Enter Start Byte >", "Start Byte =  a Last Byte =  n",
// "Enter End Byte >".
std::pair<std::int64_t, std::int64_t> askRange(Console& console, StepRunner& steps, std::string_view unit,
                                               std::int64_t last);
