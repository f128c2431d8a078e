// The Linux path probes of the command line, over stat() and the file-name layer.
#include "startup/linux_path.h"

#include <sys/stat.h>

#include <stdexcept>

#include "startup/dos_names.h"

PathKind linuxPathKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return PathKind::none;
    return S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::other;
}

PathKind namedPathKind(const std::string& text) {
    if (const PathKind kind = linuxPathKind(text); kind != PathKind::none) return kind;
    if (text.find_first_of("*?") != std::string::npos) return PathKind::none;  // a pattern names no one entry
    try {
        return linuxPathKind(resolveDosName(text));
    } catch (const std::runtime_error&) {
        return PathKind::none;
    }
}
