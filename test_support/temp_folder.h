// A temporary folder built for one test and removed after it, and a guard
// that puts the current directory back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace hlc::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The folder as the program spells it (system separators, no trailing one).
  Text text() const;
  /// `relative` under the folder, joined with the system's separator.
  Text Join(std::string_view relative) const;

  /// Writes `bytes` to `relative` (UTF-8 name, "/" between levels),
  /// creating the folders on the way.
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeFolder(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

/// Puts the current directory back when it ends; a failure to do so fails
/// the test.
class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard();
  ~CurrentDirectoryGuard();

 private:
  std::filesystem::path saved_;
};

/// Shorthand for writing expected texts in tests.
inline Text T(std::string_view utf8) { return TextFromUtf8(utf8); }

}  // namespace hlc::testing
