// The runner's default number of threads on Windows: the processors of the
// process's affinity mask, not the machine's.
#include <windows.h>

#include <gtest/gtest.h>

#include <bit>

#include "analysis/parallel_pipeline.h"

namespace hlc::cli {
namespace {

TEST(DefaultJobsWin32, FollowTheProcessAffinityMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  EXPECT_EQ(HardwareThreads(), static_cast<unsigned>(std::popcount(process)));
  if (std::popcount(process) < 2) GTEST_SKIP() << "this process may run on one processor only";
  // Two of its processors for a while, then the mask it had.
  const DWORD_PTR lowest = process & (~process + 1);
  const DWORD_PTR rest = process & ~lowest;
  const DWORD_PTR two = lowest | (rest & (~rest + 1));
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), two));
  const unsigned pinned = HardwareThreads();
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(pinned, 2u);
  EXPECT_EQ(HardwareThreads(), static_cast<unsigned>(std::popcount(process)));
}

}  // namespace
}  // namespace hlc::cli
