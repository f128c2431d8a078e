// Program entry: the options (--help, --version, --dump and the usage errors), the standard
// streams named as files, the choice of display (terminal or stream), the console and the one
// RunState, and the end of the program mapped to its exit status. The terminating signals are
// watched for the whole run: the terminal display keeps its own watch, stream mode gets one
// here.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/curses_display.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/stream_display.h"
#include "state/run_state.h"
#include "startup/csv_export.h"
#include "startup/dump.h"
#include "startup/linux_path.h"
#include "startup/options.h"
#include "startup/startup.h"
#include "startup/streams.h"
#include "startup/usage.h"

namespace {

constexpr int internalErrorStatus = 70;

int internalError(const char* what) {
    std::fprintf(stderr, "trelvix: internal error: %s\n", what);
    return internalErrorStatus;
}

// Terminal mode when both ends are terminals and the terminal can be set up, else stream mode,
// with `signals` made for it (left empty, signals then end the process as usual, when no pipe
// can be had). When standard output carries the translation, stream mode writes to standard
// error, which has taken standard output's place.
std::unique_ptr<Display> chooseDisplay(std::unique_ptr<SignalWatch>& signals, const StandardStreamRoles& roles) {
    if (!roles.outputData && ::isatty(0) && ::isatty(1)) {
        std::string why;
        if (auto display = CursesDisplay::open(why)) return display;
        std::fprintf(stderr, "trelvix: %s; using stream mode\n", why.c_str());
    }
    try {
        signals = std::make_unique<SignalWatch>();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "trelvix: cannot watch for signals: %s\n", error.what());
    }
    return std::make_unique<StreamDisplay>(0, 1, signals.get(),
                                           roles.outputData ? "standard error" : "standard output");
}

// The end of the printer: the file is closed with only what goes without waiting (what it has
// not taken by then is dropped), a command still at work on a listing (the program ended by a
// signal) is given up, and what a command wrote on its standard error joins the reports.
void closePrinter(PrinterChannel& printer, Console& console) {
    try {
        printer.close();
    } catch (const std::exception& e) {
        console.reportAfterRestore(std::string("trelvix: printer: ") + e.what());
    }
    console.takePrinterReports();
}

// The run from the choice of display on. Every failure that reaches here leaves through the
// display's finish (or, when the display itself failed to come up, its destructor), so the
// terminal is given back whatever happened.
int runProgram(const std::vector<std::string>& arguments) {
    RunState state;
    const StandardStreamRoles roles = standardStreamRoles(arguments, namedPathKind);
    takeStandardStreams(roles, state);
    std::unique_ptr<SignalWatch> streamSignals;  // outlives the display that reads it
    std::unique_ptr<Display> display = chooseDisplay(streamSignals, roles);
    std::unique_ptr<PrinterChannel> printer = makePrinterChannel(std::getenv("TRELVIX_PRINTER"));
    Console console(*display, *printer);
    std::string complaint;
    console.setPrinterPatience(
        printerPatienceFrom(std::getenv("TRELVIX_PRINTER_TIMEOUT"), Console::defaultPrinterPatience, complaint));
    if (!complaint.empty()) console.reportAfterRestore("trelvix: " + complaint);
    try {
        startProgram(state, console, arguments, namedPathKind, std::getenv("DEFPATH"), programPhases());
    } catch (const ProgramEnd& caught) {
        state.files.closeAll();
        closePrinter(*printer, console);
        display->finish(console.screen());
        const ProgramEnd end = display->settle(caught);
        if (!end.diagnostic.empty()) console.reportAfterRestore(end.diagnostic);
        for (const std::string& line : console.reportsAfterRestore()) std::fprintf(stderr, "%s\n", line.c_str());
        return end.status;
    } catch (const std::exception& e) {
        display->finish(console.screen());
        return internalError(e.what());
    } catch (...) {
        display->finish(console.screen());
        return internalError("an unexpected end of a phase");
    }
    return internalErrorStatus;  // startProgram never returns
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = readOptions(std::vector<std::string>(argv + 1, argv + argc), namedPathKind);
    switch (options.action) {
    case Options::Action::help:
    case Options::Action::version:
        std::fputs((options.action == Options::Action::help ? usageText() : versionText()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Options::Action::usageError:
        std::fprintf(stderr, "trelvix: %s\n%s\n", options.complaint.c_str(), usageLine().c_str());
        return usageErrorStatus;
    default:
        break;
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A write beyond the file-size limit (ulimit -f) is then a failed write with its reason
    // (EFBIG), like a full disk, instead of an end without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // The language of the system's error reasons is all that the program takes from the
    // locale here: the terminal display takes the character set itself when it starts (stream
    // mode writes bytes as they are), and each other category would cost a file to load at
    // every start.
    std::setlocale(LC_MESSAGES, "");
    try {
        if (options.action == Options::Action::dump) return runDump(options.dump);
        if (options.action == Options::Action::csv) return runCsvExport(options.arguments, options.mbf, std::getenv("DEFPATH"));
        return runProgram(options.arguments);
    } catch (const std::exception& e) {
        // Setting up failed (no memory for the display, say): its destructors have run.
        return internalError(e.what());
    } catch (...) {
        return internalError("an unexpected end of a phase");
    }
}
