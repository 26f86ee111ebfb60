// File permissions as a user who is not root meets them. Tests run as root
// in CI, and root reads every file whatever its mode. Two ways to take on an
// ordinary user's rights: a scope in this process, for work that leaves the
// current directory alone, and a child process for work that may change it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace hlc::testing {

class UnprivilegedScope {
 public:
  /// As root: the effective user and group become "nobody", with no extra
  /// groups. As anyone else: nothing changes. Declare it after the
  /// temporary folders of the test, so that it ends before they are removed.
  UnprivilegedScope();
  /// Takes root's rights back first; then, should the work have left
  /// another current directory behind, returns to the one it started in and
  /// fails the test. Whatever cannot be put back fails the test too.
  ~UnprivilegedScope();
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

  /// Empty when a file without read permission cannot be read now; otherwise
  /// why not, for GTEST_SKIP().
  const std::string& whyNot() const { return whyNot_; }

 private:
  bool switched_ = false;
  int startDirectory_ = -1;
  std::string whyNot_;
};

/// What a child process gave back: its output, or why the work could not
/// be done without read rights (for GTEST_SKIP()).
struct UnprivilegedRun {
  std::optional<std::string> output;
  std::string whyNot;
};

/// Runs `work` in a child process with the rights of user "nobody" (when
/// run as root; otherwise with the caller's own), and returns the text it
/// returned. Nothing it does to its rights or its current directory reaches
/// this process. A child that throws or dies fails the test.
UnprivilegedRun RunUnprivileged(const std::function<std::string()>& work);

}  // namespace hlc::testing
