/*
 * Works out how many threads are worth starting, as the smaller of the CPUs the scheduler allows
 * and the rounded control group quota. On Linux, usableCpus reads both once and combines them in
 * cpusFor; elsewhere it answers 1. The parsers take plain text and give nullopt for whatever sets
 * no limit, so a missing or odd file leaves the affinity count in force.
 */
#include "engine/render/usable_cpus.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#define DRESSUP_CPU_MASK 1
#endif

namespace dressup::render {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be one number: "max", an empty string or trailing characters give
// nullopt.
std::optional<long long> number(std::string_view s) {
  s = trimmed(s);
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Rejects zero and negative values, which covers v1's -1 for no quota and keeps the division away
// from a zero period.
std::optional<double> quota(long long quotaUs, long long periodUs) {
  if (quotaUs <= 0 || periodUs <= 0) return std::nullopt;
  return static_cast<double>(quotaUs) / static_cast<double>(periodUs);
}

#ifdef DRESSUP_CPU_MASK
// A file that cannot be opened reads as an empty string, which the quota parsers turn into
// nullopt.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t affinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<size_t>(n);
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
  return std::max(1u, std::thread::hardware_concurrency());
}

// The tightest quota on the way from the process's own control group up to the root: a parent's
// quota binds its children too.
std::optional<double> groupQuota() {
  std::optional<double> tightest;
  auto take = [&](std::optional<double> q) {
    if (q && (!tightest || *q < *tightest)) tightest = q;
  };
  const std::string groups = fileText("/proc/self/cgroup");
  size_t at = 0;
  while (at < groups.size()) {
    size_t end = groups.find('\n', at);
    if (end == std::string::npos) end = groups.size();
    const std::string_view line(groups.data() + at, end - at);
    // Advanced before the checks below, so that a skipped line cannot stall the loop.
    at = end + 1;
    // "ID:CONTROLLERS:PATH"; v2 is "0::PATH".
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string path(line.substr(second + 1));
    const bool v2 = controllers.empty();
    if (!v2 && controllers.find("cpu") == std::string_view::npos) continue;
    const std::string base = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/cpu";
    // Goes up one directory a round: "/a/b" is read first, then "/a", then "/", which stands for
    // the base directory itself and ends the walk.
    while (true) {
      const std::string dir = base + (path == "/" ? "" : path);
      if (v2)
        take(quotaFromCpuMax(fileText(dir + "/cpu.max")));
      else
        take(quotaFromCfs(fileText(dir + "/cpu.cfs_quota_us"),
                          fileText(dir + "/cpu.cfs_period_us")));
      const size_t slash = path.rfind('/');
      if (path.empty() || path == "/" || slash == std::string::npos) break;
      path = slash == 0 ? "/" : path.substr(0, slash);
    }
  }
  return tightest;
}
#endif

}  // namespace

// "150000 100000" gives 1.5 CPUs.
std::optional<double> quotaFromCpuMax(std::string_view text) {
  text = trimmed(text);
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto q = number(text.substr(0, space)), p = number(text.substr(space + 1));
  if (!q || !p) return std::nullopt;  // "max": no quota
  return quota(*q, *p);
}

std::optional<double> quotaFromCfs(std::string_view quotaUs, std::string_view periodUs) {
  const auto q = number(quotaUs), p = number(periodUs);
  if (!q || !p) return std::nullopt;
  return quota(*q, *p);
}

// The quota is rounded to the nearest whole CPU and can only lower the affinity count: with 8
// CPUs, 0.4 gives 1, 1.5 gives 2 and 12 leaves 8.
size_t cpusFor(size_t affinityCpus, std::optional<double> quota) {
  size_t n = std::max<size_t>(affinityCpus, 1);
  // Half a CPU of quota is worth no thread of its own; 1.5 lets one more run part of the time.
  if (quota && std::isfinite(*quota))
    n = std::min(n, static_cast<size_t>(std::max(1.0, std::round(*quota))));
  return n;
}

size_t usableCpus() {
#ifdef DRESSUP_CPU_MASK
  // A local static is initialised once even when several threads call at the same time; later
  // changes of mask or quota go unnoticed.
  static const size_t cpus = cpusFor(affinityCpus(), groupQuota());
  return cpus;
#else
  return 1;
#endif
}

}  // namespace dressup::render
