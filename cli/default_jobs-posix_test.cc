// The runner's default number of threads, without --jobs: the processors
// the process may run on, not the machine's.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "analysis/parallel_pipeline.h"

namespace hlc::cli {
namespace {

std::vector<int> ProcessorsOfMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  }
  return processors;
}

// As started (CTest also runs this under `taskset -c 0,1`): at most the
// processors of the mask, and no fewer unless a CPU quota says so.
TEST(DefaultJobsPosix, AreTheProcessorsOfTheAffinityMask) {
  const std::vector<int> mask = ProcessorsOfMask();
  ASSERT_FALSE(mask.empty());
  EXPECT_LE(HardwareThreads(), mask.size());
  EXPECT_GE(HardwareThreads(), 1u);
  // Started on that many processors, unless the machine has fewer.
  if (const char* expected = std::getenv("HLC_EXPECTED_DEFAULT_JOBS")) {
    if (mask.size() == static_cast<std::size_t>(std::atoi(expected))) {
      EXPECT_EQ(HardwareThreads(), mask.size());
    }
  }
}

// Pinned to two processors, in a child process so that this one keeps its
// own mask.
TEST(DefaultJobsPosix, FollowTheMaskWhenItChanges) {
  const std::vector<int> mask = ProcessorsOfMask();
  if (mask.size() < 2) GTEST_SKIP() << "this process may run on one processor only";
  const unsigned before = HardwareThreads();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(mask[0], &two);
    CPU_SET(mask[1], &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0) _exit(3);
    // Fewer than 2 only where a CPU quota allows less, as it did before.
    _exit(HardwareThreads() == std::min(2u, before) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "sched_setaffinity failed";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the default is not 2 on two processors";
}

}  // namespace
}  // namespace hlc::cli
