// The thread count from the affinity mask, the cgroup files and the environment. Any file that
// cannot be read or parsed is no limit.
#include "translator/processors.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sched.h>

namespace processors {

namespace {

// Trailing blanks and newlines are cut because the kernel ends these files with a newline. What is
// left must be a decimal number from its first character to its last, so "max", a leading blank,
// an empty text and a value too large for long long all give none, while "-1" parses as -1.
std::optional<long long> number(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character that is no digit and still reports success: "12abc"
    // would pass as 12 without the comparison of `end`.
    if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

std::optional<int> quotient(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // 250000 over 100000 gives 2, and 50000 over 100000 gives 0, raised to 1 so that some thread
    // can run. The upper bound keeps the cast to int in range for a huge quota.
    return static_cast<int>(std::clamp<long long>(quota / period, 1, 1 << 20));
}

std::optional<std::string> contents(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    // Read through the stream until it ends, not by file size, since files under /proc report a
    // size of 0.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The smallest limit of the cgroup at `path` under `root` and of those above it: a container
// may see its own cgroup as the root of the mount, so the root's file counts too.
template <class Limit>
std::optional<int> smallestUpwards(const std::string& root, std::string path, Limit limit) {
    std::optional<int> smallest;
    for (;;) {
        if (const std::optional<int> here = limit(root + path)) smallest = std::min(smallest.value_or(*here), *here);
        // Tested after the limit is read, so the root is asked too: "/a/b" asks for root/a/b,
        // root/a and then root itself.
        if (path.empty() || path == "/") return smallest;
        const std::size_t slash = path.find_last_of('/');
        // A path without a slash becomes empty, so the loop ends after one more round.
        path.resize(slash == std::string::npos ? 0 : slash);
    }
}

int affinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The 0 asks for the calling thread's own mask. A failed call counts as one processor.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
}

std::optional<int> quotaLimit() {
    const std::optional<std::string> self = contents("/proc/self/cgroup");
    if (!self) return std::nullopt;
    std::optional<int> limit;
    // Keeps the smallest limit seen so far; a source with none leaves it as it was.
    auto take = [&](std::optional<int> more) {
        if (more) limit = std::min(limit.value_or(*more), *more);
    };
    if (const std::optional<std::string> path = cgroupPath(*self, "")) {
        take(smallestUpwards("/sys/fs/cgroup", *path, [](const std::string& dir) -> std::optional<int> {
            const std::optional<std::string> max = contents(dir + "/cpu.max");
            return max ? fromCpuMax(*max) : std::nullopt;
        }));
    }
    // Looked up even when the v2 line was found, because a system can have both hierarchies
    // mounted, and the smaller limit holds.
    if (const std::optional<std::string> path = cgroupPath(*self, "cpu")) {
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            take(smallestUpwards(mount, *path, [](const std::string& dir) -> std::optional<int> {
                const std::optional<std::string> quota = contents(dir + "/cpu.cfs_quota_us");
                const std::optional<std::string> period = contents(dir + "/cpu.cfs_period_us");
                // A quota means nothing without its period, so both files must be readable.
                return quota && period ? fromCfs(*quota, *period) : std::nullopt;
            }));
        }
    }
    return limit;
}

}  // namespace

std::optional<int> fromCpuMax(std::string_view cpuMax) {
    // "200000 100000" splits at the blank and gives 2. A text without a blank has no period and
    // counts as no limit.
    const std::size_t blank = cpuMax.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::optional<long long> quota = number(cpuMax.substr(0, blank));
    const std::optional<long long> period = number(cpuMax.substr(blank + 1));
    if (!quota || !period) return std::nullopt;  // "max": no limit
    return quotient(*quota, *period);
}

std::optional<int> fromCfs(std::string_view quotaMicroseconds, std::string_view periodMicroseconds) {
    const std::optional<long long> quota = number(quotaMicroseconds);
    const std::optional<long long> period = number(periodMicroseconds);
    if (!quota || !period) return std::nullopt;
    return quotient(*quota, *period);
}

std::optional<std::string> cgroupPath(std::string_view procSelfCgroup, std::string_view controller) {
    // Lines of "ID:CONTROLLERS:PATH"; v2's is "0::PATH".
    while (!procSelfCgroup.empty()) {
        // find gives npos on a last line without a newline; the minimum turns that into the rest
        // of the text.
        const std::size_t end = std::min(procSelfCgroup.find('\n'), procSelfCgroup.size());
        const std::string_view line = procSelfCgroup.substr(0, end);
        procSelfCgroup.remove_prefix(std::min(end + 1, procSelfCgroup.size()));
        const std::size_t first = line.find(':');
        // npos is passed on when there is no first colon, since first + 1 would wrap to 0 and
        // search the line again. Lines with fewer than two colons are skipped.
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        // Everything after the second colon, so a path may itself hold colons.
        const std::string_view path = line.substr(second + 1);
        if (controller.empty()) {
            // Both tests are needed: a line with an empty controller list belongs to v2 only under
            // the ID 0.
            if (controllers.empty() && line.substr(0, first) == "0") return std::string(path);
            continue;
        }
        // Whole names are compared between the commas: "cpu" matches in "cpu,cpuacct" but not in
        // "cpuset". The v2 line has an empty list and so never matches a named controller.
        while (!controllers.empty()) {
            const std::size_t comma = std::min(controllers.find(','), controllers.size());
            if (controllers.substr(0, comma) == controller) return std::string(path);
            controllers.remove_prefix(std::min(comma + 1, controllers.size()));
        }
    }
    return std::nullopt;
}

std::optional<int> threadsAsked(const char* value) {
    if (value == nullptr) return std::nullopt;
    const std::optional<long long> n = number(value);
    // A count out of range is dropped, not clamped: "2000" gives none, and usableThreads() then
    // measures as if nothing had been set. "0" passes as 0 and is raised to 1 there.
    if (!n || *n < 0 || *n > 1024) return std::nullopt;
    return static_cast<int>(*n);
}

Threads usableThreads() {
    // Returns before the mask and the quota are read, so the number asked for may exceed both.
    if (const std::optional<int> asked = threadsAsked(std::getenv("TRELVIX_THREADS")))
        return {std::max(*asked, 1), true};
    int count = affinityCount();
    // The quota can only lower the count: 8 processors with a quota of 2 give 2. Both are at least
    // 1, so the result is too.
    if (const std::optional<int> quota = quotaLimit()) count = std::min(count, *quota);
    return {count, false};
}

}  // namespace processors
