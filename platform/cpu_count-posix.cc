/*
 * Takes the size of the process's affinity mask and, on Linux, lowers it to the tightest CPU quota
 * set on its cgroup or an ancestor. CgroupQuota finds the cgroup's path in /proc/self/cgroup, then
 * the mount that shows it in /proc/self/mountinfo, and asks QuotaOf at each level up to the mount
 * point. An empty optional means that no limit was found, so a file that cannot be read leaves the
 * affinity count as it is. Nothing is cached: each call reads the files again.
 */
#include "platform/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hlc {
namespace {

// Doubles the mask until the kernel accepts it: sched_getaffinity fails with EINVAL when the mask
// is smaller than the kernel's own, and another error ends the search. The fallback may return 0,
// which UsableProcessorCount raises to 1.
unsigned AffinityCount() {
#if defined(__linux__)
  // Room for more processors than the fixed cpu_set_t holds, as asked.
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return static_cast<unsigned>(count);
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
#endif
  return std::thread::hardware_concurrency();
}

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::optional<std::string> FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// Whole processors for `quota` microseconds of every `period`, rounded up.
std::optional<unsigned> Processors(long long quota, long long period) {
  // Turns away the older layout's -1 and the 0 that atoll gives for text that is no number. A
  // quota of 150000 in a period of 100000 gives 249999 / 100000 = 2.
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<unsigned>(std::max<long long>(1, (quota + period - 1) / period));
}

// The quota of one cgroup folder, in the unified layout or the older one.
std::optional<unsigned> QuotaOf(const std::string& folder, bool unified) {
  if (unified) {
    const std::optional<std::string> max = FirstLine(folder + "/cpu.max");  // "max 100000"
    if (!max) return std::nullopt;
    const std::vector<std::string> fields = Split(*max, ' ');
    if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
    return Processors(std::atoll(fields[0].c_str()), std::atoll(fields[1].c_str()));
  }
  const std::optional<std::string> quota = FirstLine(folder + "/cpu.cfs_quota_us");  // -1: none
  const std::optional<std::string> period = FirstLine(folder + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  return Processors(std::atoll(quota->c_str()), std::atoll(period->c_str()));
}

bool HasController(const std::string& list, const std::string& name) {
  for (const std::string& item : Split(list, ',')) {
    if (item == name) return true;
  }
  return false;
}

// The smallest quota of the process's cgroup and those above it, for the
// CPU controller's hierarchy: the unified one where the CPU controller is
// not mounted in the older layout.
std::optional<unsigned> CgroupQuota() {
  std::string unifiedPath, cpuPath;
  bool unifiedFound = false, cpuFound = false;
  {
    std::ifstream in("/proc/self/cgroup");  // "4:cpu,cpuacct:/a/b", "0::/a/b"
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t first = line.find(':');
      const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string path = line.substr(second + 1);
      // The unified hierarchy's line has the ID 0 and an empty controller list.
      if (line.compare(0, first, "0") == 0 && controllers.empty()) {
        unifiedPath = path, unifiedFound = true;
      } else if (HasController(controllers, "cpu")) {
        cpuPath = path, cpuFound = true;
      }
    }
  }
  std::optional<unsigned> least;
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // "36 27 0:32 ROOT MOUNTPOINT OPTIONS ... - TYPE SOURCE SUPEROPTIONS"
    const std::vector<std::string> fields = Split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // The type is read from dash[1] and the super-options from dash[3], so four entries must stand
    // from the dash on.
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string& type = dash[1];
    bool unified = false;
    const std::string* path = nullptr;
    if (type == "cgroup2" && unifiedFound && !cpuFound) {
      unified = true, path = &unifiedPath;
    } else if (type == "cgroup" && cpuFound && HasController(dash[3], "cpu")) {
      path = &cpuPath;
    } else {
      continue;
    }
    // The cgroup's folder under this mount, which shows the hierarchy from
    // its root on.
    const std::string& root = fields[3];
    std::string relative = *path;
    // A mount whose root is /a shows the path /a/b as /b below its mount point.
    if (root != "/") {
      if (relative.compare(0, root.size(), root) != 0) continue;
      relative.erase(0, root.size());
    }
    std::string folder = fields[4] + relative;
    // A parent's quota also binds its children, so the smallest one counts. For /a/b this reads
    // /a/b, /a and then the mount point itself, where the length check ends the loop.
    for (;;) {
      if (const std::optional<unsigned> quota = QuotaOf(folder, unified)) {
        least = least ? std::min(*least, *quota) : *quota;
      }
      if (folder.size() <= fields[4].size()) break;
      folder.erase(folder.rfind('/'));
    }
    break;
  }
  return least;
}

}  // namespace

unsigned UsableProcessorCount() {
  unsigned count = AffinityCount();
#if defined(__linux__)
  // A quota above the affinity count changes nothing.
  if (const std::optional<unsigned> quota = CgroupQuota()) count = std::min(count, *quota);
#endif
  return std::max(count, 1u);
}

}  // namespace hlc
