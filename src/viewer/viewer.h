// The viewer's entry and its key loop: row 1 names the input file, rows 2 to 24 are the page
// window, rows 24 and 25 the prompt window in which the settings and ranges are asked.
#pragma once

#include <cstdint>
#include <optional>

#include "state/find_reply.h"

class Console;
struct RunState;

// Shows file 1 and runs the key loop, reading find replies with readReply; ends the program
// when the user quits.
[[noreturn]] void startViewer(RunState& state, Console& console, FindReplyReader readReply);

// The page start after a cursor or paging key (its scan code) from pageStart, clamped to the
// file; nothing for a key that moves nothing.
std::optional<std::int64_t> pageStartAfterKey(unsigned char scanCode, std::int64_t pageStart,
                                              std::int64_t fileLength);
// The page start after G with the typed position: past the end gives the last full page.
std::int64_t pageStartForJump(std::int64_t position, std::int64_t fileLength);
