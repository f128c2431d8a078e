// The standard streams' names and descriptors, the opens by name that tell streams from files,
// and the copy of a stream into an unnamed temporary file for the viewer.
#include "startup/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "startup/dos_names.h"
#include "state/run_state.h"

namespace {

constexpr std::array<std::string_view, 4> standardInputNames{"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"};
constexpr std::array<std::string_view, 4> standardOutputNames{"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};

bool oneOf(std::string_view name, const std::array<std::string_view, 4>& names) {
    for (std::string_view candidate : names)
        if (name == candidate) return true;
    return false;
}

// The value of an argument "/D:NAME" or "/O:NAME" (the letter in either case), or nothing.
std::optional<std::string_view> switchValue(std::string_view argument, char letter) {
    if (argument.size() < 3 || argument[0] != '/' || (argument[1] | 0x20) != letter || argument[2] != ':')
        return std::nullopt;
    return argument.substr(3);
}

// The name as the opens take it: as written for the literal input name, else by the file-name
// layer.
std::string pathOf(const RunState& state, const std::string& name) {
    if (!state.literalInName.empty() && name == state.literalInName) return name;
    return resolveDosName(name);
}

bool isFifo(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

[[noreturn]] void failWith(const std::string& what, int error) {
    throw FileError(what + ": " + std::strerror(error), error);
}

// An unnamed file in $TMPDIR (or /tmp), gone as soon as it is closed.
FileHandle unnamedTemporaryFile(std::string& directory) {
    const char* setting = std::getenv("TMPDIR");
    directory = setting != nullptr && *setting != '\0' ? setting : "/tmp";
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = directory + "/trelvix-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) failWith("a copy for the viewer in " + directory, errno);
    return FileHandle(fd);
}

// A copy may not fill its file system: what it would leave free is kept above a twentieth of
// the file system and 64 MiB, so that an endless stream (/proc/self/pagemap holds 256 GiB) is
// refused in time instead of filling the disk of everything else.
void checkRoom(int fd, std::size_t count, const std::string& directory) {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0) return;
    const auto unit = static_cast<unsigned long long>(info.f_frsize);
    const unsigned long long total = info.f_blocks * unit;
    const unsigned long long free = info.f_bavail * unit;
    const unsigned long long keep = std::max(total / 20, 64ULL << 20);
    if (free < keep + count) {
        throw FileError("a copy for the viewer in " + directory + ": it would leave the file system almost full",
                        ENOSPC);
    }
}

void writeAll(int fd, const unsigned char* bytes, std::size_t count, const std::string& directory) {
    checkRoom(fd, count, directory);
    while (count > 0) {
        const ssize_t n = writeUnlessEnding(fd, bytes, count);
        if (n < 0) failWith("a copy for the viewer in " + directory + ": write", errno);
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Ctrl+C, as a terminal gives it in raw mode, while the program waits for a stream: the end
// with "*Break*". Other keys typed meanwhile are dropped.
void breakOnCtrlC(Console& console) {
    while (const auto key = console.pollKey()) {
        if (*key == Key::character(code::ctrlC)) console.breakOff();
    }
}

InputFile copyToTemporary(InputFile& input, const std::function<void()>& betweenBlocks) {
    std::string directory;
    FileHandle copy = unnamedTemporaryFile(directory);
    std::vector<unsigned char> block(std::size_t{1} << 20);
    for (std::int64_t position = 1;;) {
        // A file read by position does not look at the signals itself.
        if (SignalWatch::pending() != 0) failWith("read", EINTR);
        const std::size_t n = input.readAt(position, block);
        writeAll(copy.fd(), block.data(), n, directory);
        position += static_cast<std::int64_t>(n);
        if (n < block.size()) break;
        if (betweenBlocks) betweenBlocks();
    }
    return InputFile::adopt(std::move(copy));
}

}  // namespace

bool namesStandardInput(std::string_view name) { return oneOf(name, standardInputNames); }
bool namesStandardOutput(std::string_view name) { return oneOf(name, standardOutputNames); }

StandardStreamRoles standardStreamRoles(const std::vector<std::string>& arguments, const PathProbe& probe) {
    StandardStreamRoles roles;
    try {
        RunState named;
        classifyTokens(splitArguments(arguments, probe), named);
        roles.inputData = (named.inGiven && namesStandardInput(named.inName)) ||
                          (named.defGiven && namesStandardInput(named.defName));
        roles.outputData = named.outGiven && namesStandardOutput(named.outName);
    } catch (const CommandLineError&) {
        for (const std::string& argument : commandArguments(arguments)) {
            const auto definition = switchValue(argument, 'd');
            const auto output = switchValue(argument, 'o');
            if (namesStandardInput(argument) || (definition && namesStandardInput(*definition))) roles.inputData = true;
            if (output && namesStandardOutput(*output)) roles.outputData = true;
        }
    }
    return roles;
}

void takeStandardStreams(const StandardStreamRoles& roles, RunState& state) {
    if (roles.inputData) {
        state.standardInputData = true;
        state.standardInputFd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        int keys = -1;
        if (!roles.outputData && ::isatty(STDOUT_FILENO)) keys = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (keys < 0) keys = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (keys >= 0) {
            ::dup2(keys, STDIN_FILENO);
            ::close(keys);
        }
    }
    if (roles.outputData) {
        state.standardOutputFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            // No standard error to put there: nothing else may reach the data all the same.
            const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (nowhere >= 0) {
                ::dup2(nowhere, STDOUT_FILENO);
                ::close(nowhere);
            }
        }
    }
}

bool namesStream(const RunState& state, const std::string& name) {
    if (state.standardInputData && namesStandardInput(name)) return true;
    try {
        return isFifo(pathOf(state, name));
    } catch (const std::runtime_error&) {
        return false;  // a name the layer refuses is no stream
    }
}

InputFile openInputNamed(RunState& state, const std::string& name) {
    if (state.standardInputData && namesStandardInput(name)) {
        if (state.standardInputFd < 0) {
            throw FileError("open: standard input is read as another file, or cannot be read", EBADF);
        }
        // The terminal whose keys the screen takes cannot be its data as well.
        if (::isatty(state.standardInputFd) && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
            throw FileError("open: standard input is the terminal, which gives the keys", ENOTTY);
        }
        return InputFile::adopt(FileHandle(std::exchange(state.standardInputFd, -1)));
    }
    const std::string path = pathOf(state, name);
    if (isFifo(path)) return InputFile::openStream(path);
    return InputFile::open(path);
}

OutputFile openOutputNamed(RunState& state, const std::string& name) {
    if (state.standardOutputFd >= 0 && namesStandardOutput(name)) {
        const int copy = ::fcntl(state.standardOutputFd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) failWith("open", errno);
        return OutputFile::adoptStandardOutput(FileHandle(copy));
    }
    return OutputFile::open(resolveDosName(name));
}

void interruptOnCtrlC(InputFile& input, Console& console) {
    if (!input.sequential()) return;
    input.whileWaiting([&console] {
        while (const auto key = console.pollKey()) {
            if (*key == Key::character(code::ctrlC)) ::raise(SIGINT);
        }
    });
}

InputFile viewableCopy(InputFile& input) { return copyToTemporary(input, {}); }

void makeViewable(RunState& state, Console& console) {
    InputFile& input = *state.files.input;
    try {
        if (!input.sequential() && input.length() > 0) return;
    } catch (const FileError&) {
        return;  // the viewer's own look at the length reports it
    }
    const auto keys = [&console] { breakOnCtrlC(console); };
    input.whileWaiting(keys);
    try {
        state.files.input = copyToTemporary(input, keys);
    } catch (const FileError& error) {
        if (const int number = SignalWatch::pending(); number != 0) endProgram(128 + number);
        console.reportAfterRestore("trelvix: " + state.inName + ": " + error.what());
        console.writeText("Unable to Read Input File ");
        console.writeLine(state.inName);
        endProgram(1);
    }
}
