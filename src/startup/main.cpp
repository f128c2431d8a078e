// Program entry: --help and --version, the choice of display (terminal or stream), the console
// and the one RunState, and the end of the program mapped to its exit status.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/curses_display.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "console/stream_display.h"
#include "startup/run_state.h"
#include "startup/startup.h"
#include "startup/usage.h"

namespace {

constexpr int internalErrorStatus = 70;

// Terminal mode when both ends are terminals and the terminal can be set up, else stream mode.
std::unique_ptr<Display> chooseDisplay() {
    if (::isatty(0) && ::isatty(1)) {
        std::string why;
        if (auto display = CursesDisplay::open(why)) return display;
        std::fprintf(stderr, "trelvix: %s; using stream mode\n", why.c_str());
    }
    return std::make_unique<StreamDisplay>(0, 1);
}

void flushPrinter(Console& console) {
    try {
        console.printerFlush();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trelvix: printer: %s\n", e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
        std::fputs((arguments[0] == "--help" ? usageText() : versionText()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::setlocale(LC_ALL, "");
    std::unique_ptr<Display> display = chooseDisplay();
    std::unique_ptr<PrinterChannel> printer = makePrinterChannel(std::getenv("TRELVIX_PRINTER"));
    Console console(*display, *printer);
    RunState state;
    try {
        startProgram(state, console, arguments, std::getenv("DEFPATH"), programPhases());
    } catch (const ProgramEnd& end) {
        state.files.closeAll();
        flushPrinter(console);
        display->finish(console.screen());
        if (!end.diagnostic.empty()) std::fprintf(stderr, "%s\n", end.diagnostic.c_str());
        return end.status;
    } catch (const std::exception& e) {
        display->finish(console.screen());
        std::fprintf(stderr, "trelvix: internal error: %s\n", e.what());
        return internalErrorStatus;
    } catch (...) {
        display->finish(console.screen());
        std::fprintf(stderr, "trelvix: internal error: an unexpected end of a phase\n");
        return internalErrorStatus;
    }
}
