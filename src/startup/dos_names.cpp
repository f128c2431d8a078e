// The file-name layer over POSIX directory calls: splitting, case-folded lookup of each
// component, and the directory search behind the existence checks.
#include "startup/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "state/ascii_case.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
// The directory's own "." and ".." begin with a dot too, so this test also drops them from every
// search.
bool isHidden(std::string_view entry) { return !entry.empty() && entry.front() == '.'; }
bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// Equal length is required, so swapping a component for its match on disk leaves the path length
// unchanged.
bool foldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperCased(a[i]) != upperCased(b[i])) return false;
    return true;
}

// A name split into its directory components and its last component (empty when the name is
// empty or ends in a separator).
struct SplitName {
    bool absolute = false;
    std::vector<std::string> directories;
    std::string last;
};

// Runs on the raw name before any directory is touched. Only a letter before the colon counts as a
// drive: "a:x" is refused, "1:x" passes.
void refuseOutright(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        throw RefusedName("a drive prefix");
    // The bytes are taken as unsigned so that those from 128 up do not turn negative and count as
    // control characters. A zero byte is refused here as well; in a path it would end the C string
    // early.
    for (unsigned char c : name)
        if (c < 32) throw RefusedName("a control character");
    // PATH_MAX counts the terminating zero, hence >= here, while NAME_MAX does not, hence > in
    // split.
    if (name.size() >= PATH_MAX) throw RefusedName(std::strerror(ENAMETOOLONG));
}

// "\DATA\\in.txt" gives absolute, directories {"DATA"} and last "in.txt"; "data/" gives {"data"}
// and an empty last.
SplitName split(std::string_view name) {
    refuseOutright(name);
    SplitName result;
    result.absolute = !name.empty() && isSeparator(name.front());
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (isSeparator(c)) {
            // Runs of separators and a leading one produce no empty component.
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    for (const std::string& p : parts)
        if (p.size() > NAME_MAX) throw RefusedName(std::strerror(ENAMETOOLONG));
    if (part.size() > NAME_MAX) throw RefusedName(std::strerror(ENAMETOOLONG));
    result.directories = std::move(parts);
    result.last = std::move(part);
    return result;
}

// An empty directory stands for the current one and adds no prefix; the root already ends in "/"
// and gets no second one.
std::string joined(const std::string& directory, const std::string& entry) {
    if (directory.empty()) return entry;
    if (directory.back() == '/') return directory + entry;
    return directory + "/" + entry;
}

std::string openable(const std::string& directory) { return directory.empty() ? "." : directory; }

// Whether an errno of a lookup means "not there" (false) or refuses the name; anything else is a
// failure of the system that a repetition may cure.
bool absentOrRefused(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case ELOOP:
        return true;
    case ENAMETOOLONG:
        throw RefusedName(std::strerror(error));
    default:
        throw NameLookupError(path + ": " + std::strerror(error));
    }
}

// The entries of a directory, read through one descriptor; a directory that cannot be read has
// no entries for the search.
class DirectoryEntries {
public:
    explicit DirectoryEntries(const std::string& directory) : path_(openable(directory)) {
        dir_ = ::opendir(path_.c_str());
        // The result is not needed: either this throws, or dir_ stays null and next() reports the
        // end at once.
        if (dir_ == nullptr) absentOrRefused(errno, path_);
    }
    ~DirectoryEntries() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    // A copy would close the same directory stream twice.
    DirectoryEntries(const DirectoryEntries&) = delete;
    DirectoryEntries& operator=(const DirectoryEntries&) = delete;

    std::optional<std::string> next() {
        if (dir_ == nullptr) return std::nullopt;
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir_);
        if (entry == nullptr) {
            if (errno != 0) throw NameLookupError(path_ + ": " + std::strerror(errno));
            return std::nullopt;
        }
        return std::string(entry->d_name);
    }

private:
    std::string path_;
    DIR* dir_ = nullptr;
};

// Symbolic links are not followed, so a dangling link still counts as an entry and keeps its
// written name.
bool entryExists(const std::string& path) {
    struct stat info {};
    if (::fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
    absentOrRefused(errno, path);
    return false;
}

// Follows symbolic links, unlike entryExists: a link to a regular file counts, a dangling one does
// not.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISREG(info.st_mode);
    absentOrRefused(errno, path);
    return false;
}

// The entry of the directory that the component names: as written, else the first
// case-insensitive match in byte order, else as written.
std::string resolveComponent(const std::string& directory, const std::string& component) {
    if (component == "." || component == ".." || entryExists(joined(directory, component))) return component;
    std::optional<std::string> best;
    DirectoryEntries entries(directory);
    while (auto entry = entries.next())
        if (foldedEqual(*entry, component) && (!best || *entry < *best)) best = std::move(*entry);
    return best.value_or(component);
}

// Works from left to right, since each component must be looked up inside the directory already
// resolved.
std::string resolveDirectories(const SplitName& name) {
    std::string directory = name.absolute ? "/" : "";
    for (const std::string& component : name.directories)
        directory = joined(directory, resolveComponent(directory, component));
    if (directory.size() >= PATH_MAX) throw RefusedName(std::strerror(ENAMETOOLONG));
    return directory;
}

// Greedy match that remembers only the latest star. For "a*b" against "axbb", the star first takes
// nothing, then "x"; the "b" that follows matches too early, so the star grows to "xb" and the
// last "b" completes the match.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::optional<std::size_t> starAt;
    std::size_t starName = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, so a "*" in the pattern acts as a wildcard even
        // where the name itself holds a "*".
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upperCased(pattern[p]) == upperCased(name[n]))) {
            ++p;
            ++n;
        } else if (starAt) {
            // Mismatch after a star: let the star take one more character and retry the rest of
            // the pattern from there.
            p = *starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up; the match holds only if nothing but stars was left of the pattern.
    return p == pattern.size();
}

}  // namespace

bool dosWildcardMatch(std::string_view pattern, std::string_view name) {
    if (wildcardMatch(pattern, name)) return true;
    // "read*.*" fails on "readme" for want of a dot, so the pattern is tried again as "read*". A
    // name that has a dot gets no second try.
    bool anyExtension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    return anyExtension && name.find('.') == std::string_view::npos &&
           wildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

std::string resolveDosName(std::string_view name) {
    // Splitting comes first, so "a:*.dat" is refused for its drive prefix and not for its
    // wildcard.
    SplitName parts = split(name);
    // A pattern names no one file: it is never opened, nor created as a file called "*".
    if (hasWildcard(name)) throw RefusedName("wildcards in a file name");
    std::string directory = resolveDirectories(parts);
    if (parts.last.empty()) return directory.empty() ? std::string(name.empty() ? "" : "./") : directory + "/";
    std::string path = joined(directory, resolveComponent(directory, parts.last));
    if (path.size() >= PATH_MAX) throw RefusedName(std::strerror(ENAMETOOLONG));
    return path;
}

bool dosFileExists(std::string_view name) {
    SplitName parts = split(name);
    std::string directory = resolveDirectories(parts);
    // Wildcards count only in the last component; in a directory component they are looked up as
    // ordinary characters.
    if (!parts.last.empty() && !hasWildcard(parts.last)) {
        std::string entry = resolveComponent(directory, parts.last);
        // The hidden test applies to the entry found, so even a dot file named in full is reported
        // as absent.
        return !isHidden(entry) && isRegularFile(joined(directory, entry));
    }
    DirectoryEntries entries(directory);
    while (auto entry = entries.next()) {
        if (isHidden(*entry)) continue;
        if (!parts.last.empty() && !dosWildcardMatch(parts.last, *entry)) continue;
        // A matching directory or device does not end the search; a later entry may still be a
        // regular file.
        if (isRegularFile(joined(directory, *entry))) return true;
    }
    return false;
}
