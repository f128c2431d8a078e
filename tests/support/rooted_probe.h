// The command line's path probe with a test's own directory standing in for "/": an absolute
// path is looked up under that directory, a relative one from the current directory as usual.
// A test's command lines then meet only the entries it made itself, whatever the machine's root
// holds (a stray /X or /dx there would otherwise turn a switch into an input name).
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "startup/command_line.h"
#include "startup/linux_path.h"

inline PathProbe probeRootedIn(std::filesystem::path root) {
    return [root = std::move(root)](const std::string& path) {
        return linuxPathKind(!path.empty() && path.front() == '/' ? root.string() + path : path);
    };
}
