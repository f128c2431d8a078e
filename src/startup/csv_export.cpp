// The CSV export without a screen: the names found by the program's rules (the definition file
// under DEFPATH too), the definition file read for its layout, the input read in blocks of
// whole records, the text written to standard output in large pieces.
#include "startup/csv_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "console/program_end.h"
#include "definition/definition.h"
#include "definition/definition_error.h"
#include "startup/command_line.h"
#include "startup/linux_path.h"
#include "startup/options.h"
#include "startup/prompts.h"
#include "startup/startup.h"
#include "startup/streams.h"
#include "state/run_state.h"
#include "viewer/byte_window.h"
#include "viewer/csv_writer.h"
#include "viewer/record_screen.h"

namespace {

// Hands the status back so that a caller can report and return in one expression; the default 1 is
// for failures at run time, while the argument checks pass usageErrorStatus.
int failed(const std::string& line, int status = 1) {
    std::fprintf(stderr, "trelvix: %s\n", line.c_str());
    return status;
}

// Standard output, written whole or not at all; errno tells why not.
struct StandardOutputFailure {
    int error;
};

// write() may take only part of the text: of 10 bytes with 4 taken, the loop goes round again with
// the remaining 6. Empty text makes no system call.
void writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno and makes no progress, so it becomes EIO instead of looping
        // forever.
        if (n <= 0) throw StandardOutputFailure{n < 0 ? errno : EIO};
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads the definition file to its end; empty when it was read whole, else the reason.
std::string readLayout(RunState& state) {
    // The reader ends by throwing, even on success, so the good result comes out of a catch
    // clause.
    try {
        readDefinition(state);
    } catch (const EndOfDefinition& end) {
        // The end of the file counts as success only between statements; inside one it is turned
        // into an error with a place.
        if (state.currentStatement == Statement::none) return {};
        const DefinitionFileError e = endedInsideStatement(state, end);
        return ":" + std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.what();
    } catch (const DefinitionFileError& e) {
        // The caller puts the file name in front, giving for example "name:12:5: cause"; a fault
        // without a line gives "name: cause".
        std::string place;
        if (e.line() > 0) place = ":" + std::to_string(e.line()) + ":" + std::to_string(e.column());
        return place + ": " + e.what();
    } catch (const std::exception& e) {
        return std::string(": ") + e.what();
    }
    // Reached only if the reader returns normally; the text is not empty, so the caller takes it
    // as a failure.
    return ": the definition file did not end";
}

}  // namespace

int runCsvExport(const std::vector<std::string>& arguments, bool mbf, const char* defPathSetting) {
    RunState state;
    state.defPath = definitionDirectory(defPathSetting);
    try {
        classifyTokens(splitArguments(arguments, namedPathKind), state);
    } catch (const std::exception& e) {
        return failed(std::string("--csv: ") + e.what() + "\n" + usageLine(), usageErrorStatus);
    }
    if (!state.inGiven || !state.defGiven || state.outGiven || state.parseWanted) {
        return failed("--csv takes a file and /D: with the definition file of its records, and nothing else\n" +
                          usageLine(),
                      usageErrorStatus);
    }
    // Standard input is read as the file or the definition file that names it; no key is read.
    if (namesStandardInput(state.inName) || namesStandardInput(state.defName)) {
        state.standardInputData = true;
        // The duplicate gets the lowest free descriptor from 3 up, clear of the three standard
        // streams, and is closed on exec.
        state.standardInputFd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    if (state.inName.find_first_of("*?") != std::string::npos) state.literalInName = state.inName;
    try {
        checkDefinitionExists(state);
        checkInputExists(state);
        // When both files are missing, only the definition file is reported.
        if (state.defNotFound) return failed(state.defName + ": the definition file was not found");
        if (state.inNotFound) return failed(state.inName + ": the file was not found");
        state.files.definition = openInputNamed(state, state.defName);
    } catch (const std::exception& e) {
        return failed(state.defName + ": " + e.what());
    }
    // Must come before RecordFormat is built, which takes its fields from the layout read here.
    if (const std::string fault = readLayout(state); !fault.empty()) {
        return failed(state.defName + fault);
    }
    const RecordFormat format(state.recordLayout);
    if (!state.recordLayout.declared) return failed(state.defName + ": no RECORD section");
    if (format.recordSize() == 0) return failed(state.defName + ": the RECORD section's fields have no bytes");
    try {
        InputFile input = openInputNamed(state, state.inName);
        // A length of 0 does not prove the file empty: entries under /proc report 0 yet have
        // content. The length is therefore taken after the copy, and before the move empties
        // input.
        if (input.sequential() || input.length() == 0) input = viewableCopy(input);
        state.fileLength = input.length();
        state.files.input = std::move(input);
    } catch (const std::exception& e) {
        return failed(state.inName + ": " + e.what());
    }
    try {
        // Input is fetched by position through the first callback and text leaves through
        // writeAll, whose exception passes through exportCsv to the handler below.
        exportCsv(
            format, {.mbf = mbf, .rawHex = false}, state.fileLength,
            [&](std::int64_t position, std::span<unsigned char> bytes) {
                readInputBytes(*state.files.input, position, bytes);
            },
            writeAll, [](std::int64_t) { return true; });
    } catch (const StandardOutputFailure& failure) {
        // main ignores SIGPIPE, so a reader that has gone away shows up here as EPIPE; the run
        // then ends without a message.
        if (failure.error == EPIPE) return closedPipeStatus;
        return failed(std::string("Unable to write standard output: ") + std::strerror(failure.error));
    } catch (const FileError& e) {
        return failed(state.inName + ": " + e.what());
    }
    return 0;
}
