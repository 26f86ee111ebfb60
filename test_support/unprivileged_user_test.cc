// The unprivileged part of a test must not change the process that runs the
// tests after it, wherever the checkout lives.
#include "test_support/unprivileged_user.h"

#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/temp_folder.h"

namespace hlc::testing {
namespace {

TEST(UnprivilegedUserTest, ChildProcessKeepsItsDirectoryAndRightsToItself) {
  const std::filesystem::path before = std::filesystem::current_path();
  const uid_t user = ::geteuid();
  TempFolder folder;
  // The returned text is how the child's effective user reaches this process, since both effects
  // of the work should stay in the child.
  const UnprivilegedRun run = RunUnprivileged([&] {
    std::filesystem::current_path(folder.path());
    return std::to_string(::geteuid());
  });
  if (!run.whyNot.empty()) GTEST_SKIP() << run.whyNot;
  ASSERT_TRUE(run.output);
  // Without root the child keeps the caller's own user, so only a root run can expect a different
  // id.
  if (user == 0) {
    EXPECT_NE(*run.output, "0");
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(::geteuid(), user);
}

TEST(UnprivilegedUserTest, ChildThatThrowsFailsTheTest) {
  // Passes only if exactly one non-fatal failure is recorded and its message contains the
  // exception's text.
  EXPECT_NONFATAL_FAILURE(
      RunUnprivileged([]() -> std::string { throw std::runtime_error("refused"); }),
      "refused");
}

TEST(UnprivilegedUserTest, ScopeThatLeavesAnotherDirectoryFailsAndReturns) {
  const std::filesystem::path before = std::filesystem::current_path();
  TempFolder folder;
  // The inner braces end the scope inside the macro, so the failure from its destructor is caught
  // here, while the folder still exists. A failed chdir would add a failure of its own and break
  // the match.
  EXPECT_NONFATAL_FAILURE(
      {
        UnprivilegedScope user;
        EXPECT_EQ(::chdir(folder.path().c_str()), 0);
      },
      "left another current directory");
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace hlc::testing
