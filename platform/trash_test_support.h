// For tests of the trash: a home folder and data folder of their own, a look
// into a trash folder, and volumes mounted for one test where the system
// lets us (as root, in a mount namespace of the test's own).
//
// GLib keeps the home and data folders it first sees, so
// SetUpTrashTestEnvironment must run at the start of main(), before anything
// calls into GLib or Qt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hlc::testing {

/// Points HOME and XDG_DATA_HOME at fresh folders under the system's
/// temporary folder (the same volume as the tests' TempFolders) and, when
/// running as root, gives the process a mount namespace of its own. The
/// folders go when the process ends normally.
void SetUpTrashTestEnvironment();

/// XDG_DATA_HOME/Trash as set up above.
std::filesystem::path HomeTrash();

/// One entry of a trash folder, as its .trashinfo describes it.
struct TrashedEntry {
  std::filesystem::path file;  // under files/
  std::string escapedPath;     // Path= as written
  std::string path;            // Path= with its %-escapes decoded
  std::string deletionDate;    // DeletionDate= as written
};

/// Every entry of `trash` (the folder holding files/ and info/), in no
/// particular order; empty when there is no such folder.
std::vector<TrashedEntry> ListTrash(const std::filesystem::path& trash);

/// The entries of `trash` whose Path names `original` (an absolute path, or
/// relative to `topDir` when that is given).
std::vector<TrashedEntry> TrashedAs(const std::filesystem::path& trash,
                                    const std::filesystem::path& original,
                                    const std::filesystem::path& topDir = {});

/// Removes everything from `trash`.
void EmptyTrash(const std::filesystem::path& trash);

/// The whole content of a file.
std::string ReadBytes(const std::filesystem::path& file);

/// Empty when the file with `bytes` is still at `original`, or else in
/// `trash` (the home trash unless given) with a .trashinfo naming it and the
/// same bytes; otherwise what is wrong. A file that went neither way is lost.
std::string WhyLost(const std::filesystem::path& original, const std::string& bytes,
                    const std::filesystem::path& trash = {},
                    const std::filesystem::path& topDir = {});

/// What is wrong in `trash` as a whole, empty when nothing: a .trashinfo
/// that is empty, partial or names no path, a file in files/ without its
/// info, a temporary file left in info/ or beside it. An info whose file is
/// missing is a fault unless `infoWithoutFileAllowed` (a move killed between
/// the two steps leaves one, its file still in place).
std::string TrashFaults(const std::filesystem::path& trash, bool infoWithoutFileAllowed = false);

/// Fills the file system holding `folder` until it takes no more bytes
/// (and, with `inodesToo`, no more files), with files in a folder of its
/// own under `folder`.
void FillUp(const std::filesystem::path& folder, bool inodesToo = false);

/// Sets an environment variable for the length of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

/// A disk image of `megabytes` formatted as `type` ("ext4", "vfat") by the
/// system's mkfs, to be loop-mounted.
struct DiskImage {
  std::string type;
  int megabytes = 8;
};

/// A file system mounted at a folder for the length of a test.
class ScopedMount {
 public:
  /// Formats a fresh image file and loop-mounts it at `folder`.
  ScopedMount(const std::filesystem::path& folder, const DiskImage& image);
  /// Mounts `type` ("tmpfs", "ramfs") at `folder`; `readOnlyBindOf` given,
  /// mounts that folder there read-only instead.
  ScopedMount(const std::filesystem::path& folder, const std::string& type,
              const std::filesystem::path& readOnlyBindOf = {});
  ~ScopedMount();
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;

  /// False when the system did not let us mount; the test should skip.
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  void Mount(const std::filesystem::path& folder, const std::string& type,
             const std::filesystem::path& readOnlyBindOf);

  std::filesystem::path folder_;
  std::filesystem::path image_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace hlc::testing
