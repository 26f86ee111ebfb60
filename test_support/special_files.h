// Files in states that each system reaches its own way: hidden, present but
// impossible to open (even as root), known by a second, short name.
#pragma once

#include <cstdint>
#include <filesystem>

namespace hlc::testing {

/// Hides the file the system's way: on POSIX by the leading dot that its
/// name must have, on Windows by the hidden attribute as well.
void HideFile(const std::filesystem::path& path);

/// Whether the volume gave the file an 8.3 alias of its own, which the
/// Windows file search matches too. Never on POSIX.
bool HasShortAlias(const std::filesystem::path& path);

/// An entry that is there (present, listed, no folder) but that the program
/// cannot open: on POSIX a link to itself, on Windows a file that the test
/// holds open without sharing.
class UnopenableFile {
 public:
  /// Puts such an entry at `path` in place of whatever was there, until the
  /// object goes (the entry itself stays).
  explicit UnopenableFile(const std::filesystem::path& path);
  ~UnopenableFile();
  UnopenableFile(const UnopenableFile&) = delete;
  UnopenableFile& operator=(const UnopenableFile&) = delete;

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace hlc::testing
