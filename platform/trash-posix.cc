#include "platform/trash.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/posix_names.h"

namespace hlc {
namespace {

// GIO's g_file_trash does the move the way the desktop's file managers do:
// one rename into the trash after the .trashinfo is written, never a copy,
// never an unlink of the file. Everything here around it only classifies
// what happened and checks the result.

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using FileHandle = std::unique_ptr<GFile, GObjectUnref>;
using OwnedString = std::unique_ptr<char, GFree>;

struct ErrorHandle {
  GError* error = nullptr;
  ~ErrorHandle() {
    if (error != nullptr) g_error_free(error);
  }
};

TrashResult Result(TrashOutcome outcome, std::string_view reasonUtf8) {
  return {outcome, TextFromUtf8(reasonUtf8)};
}

TrashResult Missing() { return Result(TrashOutcome::kMissing, "ファイルが見つかりません。"); }
TrashResult NoTrash() {
  return Result(TrashOutcome::kNoTrash, "このボリュームには使えるごみ箱がありません。");
}
TrashResult NoPermission() {
  return Result(TrashOutcome::kNoPermission, "このファイルを移動する権限がありません。");
}
TrashResult Failed(std::string_view detail) {
  std::string reason = "ごみ箱に移動できませんでした。";
  if (!detail.empty()) reason += " (" + std::string(detail) + ")";
  return Result(TrashOutcome::kFailed, reason);
}

std::string ParentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

/// Whether the system lets us rename the entry out of its folder: the folder
/// writable and searchable, and with the sticky bit set, ours or the file's.
bool CanMoveOutOf(const std::string& path, const struct stat& entry) {
  std::string folder = ParentOf(path);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return false;
  struct stat folderStat;
  if (lstat(folder.c_str(), &folderStat) != 0) return false;
  uid_t me = geteuid();
  if ((folderStat.st_mode & S_ISVTX) != 0 && me != 0 && entry.st_uid != me &&
      folderStat.st_uid != me) {
    return false;
  }
  return true;
}

/// The names GIO gives the n-th entry of one base name in a trash folder:
/// "a.gif", "a.2.gif", "a.3.gif"... (the number goes before the first dot).
std::string TrashedName(const std::string& baseName, int n) {
  if (n == 1) return baseName;
  auto dot = baseName.find('.');
  if (dot == std::string::npos) return baseName + "." + std::to_string(n);
  return baseName.substr(0, dot) + "." + std::to_string(n) + baseName.substr(dot);
}

/// The Path= value of a .trashinfo, still escaped; empty when there is none.
std::string TrashInfoPath(const std::string& infoFile) {
  std::ifstream in(infoFile, std::ios::binary);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = line == "[Trash Info]";
    } else if (inSection && line.rfind("Path=", 0) == 0) {
      return line.substr(5);
    }
  }
  return {};
}

struct TrashFolder {
  std::string folder;  // holds files/ and info/
  std::string topDir;  // what a relative Path= is relative to; empty for home
};

/// Whether `entry` of the trash folder is the file we moved (same inode on
/// the same device, so it was renamed, not copied) and its .trashinfo names
/// the old path.
bool HoldsMovedFile(const TrashFolder& trash, const std::string& entry, const std::string& oldPath,
                    const struct stat& before) {
  struct stat moved;
  if (lstat(Join(trash.folder, "files/" + entry).c_str(), &moved) != 0) return false;
  if (moved.st_dev != before.st_dev || moved.st_ino != before.st_ino) return false;
  std::string escaped = TrashInfoPath(Join(trash.folder, "info/" + entry + ".trashinfo"));
  if (escaped.empty()) return false;
  OwnedString unescaped(g_uri_unescape_string(escaped.c_str(), nullptr));
  if (unescaped == nullptr || *unescaped == '\0') return false;
  std::string named = unescaped.get();
  if (named.front() != '/') {
    if (trash.topDir.empty()) return false;
    named = Join(trash.topDir, named);
  }
  return named == oldPath;
}

bool TrashFolderHolds(const TrashFolder& trash, const std::string& oldPath,
                      const struct stat& before) {
  std::string baseName = BaseNameOf(oldPath);
  std::string infoFolder = Join(trash.folder, "info");
  // GIO takes the first free name of the row, so the entry is found before
  // the first gap.
  for (int n = 1; n < 100000; ++n) {
    std::string entry = TrashedName(baseName, n);
    struct stat info;
    if (lstat(Join(infoFolder, entry + ".trashinfo").c_str(), &info) != 0) break;
    if (HoldsMovedFile(trash, entry, oldPath, before)) return true;
  }
  // Should GIO ever name entries differently, look at every entry.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(infoFolder.c_str()), closedir);
  if (!dir) return false;
  const std::string suffix = ".trashinfo";
  while (dirent* item = readdir(dir.get())) {
    std::string name = item->d_name;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    if (HoldsMovedFile(trash, name.substr(0, name.size() - suffix.size()), oldPath, before)) {
      return true;
    }
  }
  return false;
}

/// Every trash folder that may hold the file now: the home trash, and the
/// per-user trash folders of each folder above it, where a volume's own
/// trash lives.
std::vector<TrashFolder> CandidateTrashFolders(const std::string& path) {
  std::vector<TrashFolder> folders;
  folders.push_back({Join(g_get_user_data_dir(), "Trash"), {}});
  std::string uid = std::to_string(static_cast<unsigned long>(geteuid()));
  std::string top = ParentOf(path);
  while (true) {
    folders.push_back({Join(top, ".Trash/" + uid), top});
    folders.push_back({Join(top, ".Trash-" + uid), top});
    if (top == "/") break;
    top = ParentOf(top);
  }
  return folders;
}

bool IsWritableFolder(const std::string& folder) {
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

/// Whether the trash GIO picks for the file takes new entries: the home
/// trash for a file on the home folder's volume, else the volume's own.
bool TrashIsWritable(const std::string& path, const struct stat& entry) {
  auto usable = [](const std::string& trash) {
    return IsWritableFolder(Join(trash, "files")) && IsWritableFolder(Join(trash, "info"));
  };
  struct stat home;
  if (stat(g_get_home_dir(), &home) == 0 && home.st_dev == entry.st_dev) {
    return usable(Join(g_get_user_data_dir(), "Trash"));
  }
  std::string uid = std::to_string(static_cast<unsigned long>(geteuid()));
  std::string top = ParentOf(path);
  while (top != "/") {
    std::string above = ParentOf(top);
    struct stat aboveStat;
    if (lstat(above.c_str(), &aboveStat) != 0 || aboveStat.st_dev != entry.st_dev) break;
    top = above;
  }
  return usable(Join(top, ".Trash/" + uid)) || usable(Join(top, ".Trash-" + uid));
}

bool FoundInTrash(const std::string& path, const struct stat& before) {
  for (const TrashFolder& trash : CandidateTrashFolders(path)) {
    if (TrashFolderHolds(trash, path, before)) return true;
  }
  return false;
}

}  // namespace

TrashResult MoveToTrash(const Text& path) {
  // A text that spells no file name (or would be cut short at a NUL and so
  // name another file) names nothing that exists.
  std::optional<std::string> native = posix::NativePath(path);
  if (!native || native->empty() || native->find('\0') != std::string::npos) {
    return Missing();
  }
  FileHandle file(g_file_new_for_path(native->c_str()));
  // GIO works on its own spelling of the path ("." and ".." resolved,
  // doubled separators dropped); look at the same one.
  OwnedString spelled(g_file_get_path(file.get()));
  const std::string canonical = spelled.get();

  struct stat before;
  if (lstat(canonical.c_str(), &before) != 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Missing();
    if (error == EACCES) return NoPermission();
    return Failed(std::strerror(error));
  }

  ErrorHandle failure;
  if (!g_file_trash(file.get(), nullptr, &failure.error)) {
    if (g_error_matches(failure.error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) return Missing();
    struct stat now;
    if (lstat(canonical.c_str(), &now) != 0 && errno == ENOENT) return Missing();
    if (!CanMoveOutOf(canonical, before)) return NoPermission();
    switch (failure.error->code) {
      case G_IO_ERROR_NOT_SUPPORTED:  // no trash on the volume, or across volumes
      case G_IO_ERROR_NOT_DIRECTORY:  // the data folder is not a folder
        return NoTrash();
      case G_IO_ERROR_PERMISSION_DENIED:
      case G_IO_ERROR_READ_ONLY:
        // Either side may have refused: the trash, or the file itself (an
        // immutable file, say). GIO does not say which.
        return TrashIsWritable(canonical, before) ? NoPermission() : NoTrash();
      default:
        return Failed(failure.error->message);
    }
  }

  struct stat after;
  if (lstat(canonical.c_str(), &after) == 0 && after.st_dev == before.st_dev &&
      after.st_ino == before.st_ino) {
    return Failed("ファイルが元の場所に残っています");
  }
  if (!FoundInTrash(canonical, before)) {
    return Failed("ごみ箱の中に見つかりません");
  }
  return {TrashOutcome::kMoved, {}};
}

}  // namespace hlc
