// How many threads a translation may run at once: the processors of the process's affinity
// mask, no more than its cgroup's CPU quota allows (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over
// cpu.cfs_period_us, of its own cgroup and those above it), unless TRELVIX_THREADS names a
// number, which is then the count (0 and 1 both mean this thread alone). The parsers are pure,
// for the tests; usableThreads() reads the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace processors {

// The processors a quota gives, rounded down and at least 1; none for no limit. cpu.max holds
// "QUOTA PERIOD" or "max PERIOD".
std::optional<int> fromCpuMax(std::string_view cpuMax);
// cgroup v1: a quota of -1 is no limit.
std::optional<int> fromCfs(std::string_view quotaMicroseconds, std::string_view periodMicroseconds);
// The cgroup path of /proc/self/cgroup's line for `controller` ("" for the v2 line "0::PATH").
std::optional<std::string> cgroupPath(std::string_view procSelfCgroup, std::string_view controller);
// TRELVIX_THREADS: a decimal count (0 to 1024); none when unset or not a count.
std::optional<int> threadsAsked(const char* value);

struct Threads {
    int count;    // at least 1
    bool asked;   // set by TRELVIX_THREADS
};
// The affinity mask, the quota (the smallest of the process's cgroup and its parents) and
// TRELVIX_THREADS, read now.
Threads usableThreads();

}  // namespace processors
