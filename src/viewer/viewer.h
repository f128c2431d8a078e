// The viewer's entry and its key loop: row 1 names the input file, rows 2 to 24 are the page
// window, rows 24 and 25 the prompt window in which the settings and ranges are asked.
#pragma once

#include "state/find_reply.h"

class Console;
struct RunState;
struct ViewerState;

// Shows file 1 and runs the key loop, reading find replies with readReply; ends the program
// when the user quits.
[[noreturn]] void startViewer(RunState& state, Console& console, FindReplyReader readReply);
// The same on a ViewerState the caller keeps (and may look at after the end).
[[noreturn]] void startViewer(RunState& state, Console& console, FindReplyReader readReply, ViewerState& view);
