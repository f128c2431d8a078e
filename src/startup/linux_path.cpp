// The Linux path probe of the command line, over stat().
#include "startup/linux_path.h"

#include <sys/stat.h>

PathKind linuxPathKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return PathKind::none;
    return S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::other;
}
