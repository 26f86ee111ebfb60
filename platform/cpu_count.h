// How many threads the program can run at once: the processors the process
// may run on, not the machine's.
#pragma once

namespace hlc {

/// The processors of the process's affinity mask (a process started under
/// `taskset -c 0,1` has 2), fewer where a CPU quota allows less time (on
/// Linux a cgroup's cpu.max, or cpu.cfs_quota_us in the older layout, of
/// the process's cgroup or one above it: a quota of 1.5 processors counts
/// as 2); at least 1.
unsigned UsableProcessorCount();

}  // namespace hlc
