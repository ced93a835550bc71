#pragma once

// How many CPUs this process may keep busy: the affinity mask it runs under, and the CPU quota of
// its control group where one is set. A machine's core count says nothing of either: a game
// pinned to two cores that starts eight painters only makes them wait for each other.

#include <cstddef>
#include <optional>
#include <string_view>

namespace dressup::render {

// At least 1. Read once; the answer holds for the life of the process.
size_t usableCpus();

// The quota in CPUs of a cgroup v2 `cpu.max` ("QUOTA PERIOD", or "max PERIOD" for none);
// nullopt for none or for text that does not read as one.
std::optional<double> quotaFromCpuMax(std::string_view text);
// The same from cgroup v1's `cpu.cfs_quota_us` and `cpu.cfs_period_us` (a quota of -1: none).
std::optional<double> quotaFromCfs(std::string_view quotaUs, std::string_view periodUs);
// The CPUs a quota lets the process keep busy at once: whole ones, at least 1.
size_t cpusFor(size_t affinityCpus, std::optional<double> quota);

}  // namespace dressup::render
