// Standard input and output as files, and the files that are streams: "-" (and /dev/stdin,
// /dev/fd/0) names standard input, "-" (and /dev/stdout, /dev/fd/1) as the output names standard
// output, a FIFO or a socket is read once in order, and what the viewer is to show of a stream
// (or of a file whose size says 0 but which holds data, as in /proc) is first copied into an
// unnamed temporary file, so that it can be read by position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "startup/command_line.h"
#include "state/files.h"

class Console;
struct RunState;

bool namesStandardInput(std::string_view name);
bool namesStandardOutput(std::string_view name);

// Which standard streams the command line names as files: read from its tokens, or, when it
// breaks a rule, from any argument (or /D: or /O: value) that names one, so that no prompt
// ever reads a stream of data as keys nor writes into one.
struct StandardStreamRoles {
    bool inputData = false;   // the input or the definition file is standard input
    bool outputData = false;  // the output file is standard output
};
StandardStreamRoles standardStreamRoles(const std::vector<std::string>& arguments, const PathProbe& probe);

// Takes the named streams away from the screen, before the display is chosen: standard input's
// data is kept on a copy, and standard input becomes the terminal (/dev/tty, when standard
// output is one) or else an input without keys (/dev/null); standard output's copy is kept for
// the output, and standard error takes its place, so that the screen's text and anything a
// printer command writes go there and the data alone reaches standard output.
void takeStandardStreams(const StandardStreamRoles& roles, RunState& state);

// Whether the name (as written when it is the literal input name, else by the file-name layer)
// names a stream: standard input while it carries data, a FIFO or a socket.
bool namesStream(const RunState& state, const std::string& name);

// Opens file 1 or 2 by its name: standard input's data, a stream, or a file read by position.
// Throws FileError, RefusedName, NameLookupError.
InputFile openInputNamed(RunState& state, const std::string& name);
// Opens file 3 by its name: standard output when the command line named it, else a file.
OutputFile openOutputNamed(RunState& state, const std::string& name);

// Before the viewer: an input that cannot be read by position, or whose size says 0, is read to
// its end into an unnamed temporary file, which then is file 1. While it waits for a writer,
// Ctrl+C ends the program with "*Break*". A failure ends the program with "Unable to Read Input
// File" and its reason, status 1.
void makeViewable(RunState& state, Console& console);

// While the translation waits for a stream's writer, Ctrl+C (a key in the terminal's raw mode)
// interrupts it as the signal does: the output is cut after what was written.
void interruptOnCtrlC(InputFile& input, Console& console);

// The same copy without a console: for the dump. Throws FileError.
InputFile viewableCopy(InputFile& input);
