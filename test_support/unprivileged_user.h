// File permissions as a user who is not root meets them. Tests run as root
// in CI, and root reads every file whatever its mode; for the length of a
// scope this takes on the rights of an ordinary user, then gives them back.
#pragma once

#include <string>

namespace hlc::testing {

class UnprivilegedScope {
 public:
  /// As root: the effective user and group become "nobody", with no extra
  /// groups. As anyone else: nothing changes.
  UnprivilegedScope();
  ~UnprivilegedScope();
  UnprivilegedScope(const UnprivilegedScope&) = delete;
  UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

  /// Empty when a file without read permission cannot be read now; otherwise
  /// why not, for GTEST_SKIP().
  const std::string& whyNot() const { return whyNot_; }

 private:
  bool switched_ = false;
  std::string whyNot_;
};

}  // namespace hlc::testing
