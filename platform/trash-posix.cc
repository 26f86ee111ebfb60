#include "platform/trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glib.h>

#include "platform/posix_names.h"
#include "platform/trash_temp_files.h"

namespace hlc {
namespace {

// The move follows the freedesktop.org trash layout with our own code, in an
// order that never leaves the trash holding a file it cannot put back:
//
//  1. the .trashinfo is written in full into a file without a name (an
//     O_TMPFILE in info/), flushed, and only then linked to NAME.trashinfo,
//     which fails when that name is taken, so two moves never share a name
//     and a reader never sees a half-written info;
//  2. the file is renamed to files/NAME with RENAME_NOREPLACE, so nothing in
//     the trash is ever overwritten; one rename on one volume, never a copy;
//  3. when the rename fails, the info goes again and the file is where it
//     was;
//  4. after the rename, what is true is looked at, not assumed: the entry in
//     files/, its info naming the path, the path no longer holding it.
//
// A process killed at any moment leaves at most a complete info whose file
// never came (the file then is still in its place). Where a file system has
// no O_TMPFILE the info is written into a temporary file in the trash folder
// (not in info/) and renamed into info/ without replacing; such files of a
// process that has gone are swept by the next move into that trash.
//
// GLib is kept for one thing only: g_uri_escape_string, the documented
// escaping of Path= values. The data folder is read from the environment on
// every move, as the XDG base directory rules give it, so a changed
// XDG_DATA_HOME is honoured.

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::string_view kTempPrefix = ".htmllinkcheck-";
constexpr std::string_view kTempSuffix = ".tmp";

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Where in the move an error came from: it decides whose fault it is.
enum class Stage {
  kSource,       // reaching the file itself
  kTrashFolder,  // finding or making the trash folder
  kInfo,         // writing the .trashinfo
  kMove,         // the rename into the trash
};

TrashResult Result(TrashOutcome outcome, std::string_view reasonUtf8, bool inTrash = false) {
  return {outcome, TextFromUtf8(reasonUtf8), inTrash};
}

TrashResult Missing() { return Result(TrashOutcome::kMissing, "ファイルが見つかりません。"); }
TrashResult Folder() { return Result(TrashOutcome::kFolder, "フォルダなので移動しません。"); }

/// The file is where it was, for the reason given.
TrashResult Stayed(TrashOutcome outcome, std::string_view why) {
  return Result(outcome, "元の場所に残っています (" + std::string(why) + ")。");
}

struct Cause {
  TrashOutcome outcome;
  std::string why;
};

/// What an error of the system means for the user.
Cause CauseOf(int error, Stage stage) {
  const bool trashSide = stage == Stage::kTrashFolder || stage == Stage::kInfo;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return {TrashOutcome::kDiskFull, "ディスクに空きがありません"};
    case EROFS:
      return {TrashOutcome::kNoPermission, "読み取り専用のボリュームです"};
    case EACCES:
    case EPERM:
      if (trashSide) return {TrashOutcome::kNoTrash, "ごみ箱に書き込む権限がありません"};
      return {TrashOutcome::kNoPermission, "このファイルを移動する権限がありません"};
    case EXDEV:
      return {TrashOutcome::kNoTrash, "ごみ箱が別のボリュームにあります"};
    case ENAMETOOLONG:
      return {TrashOutcome::kFailed, "パスか名前が長すぎます"};
    case EBUSY:
      return {TrashOutcome::kFailed, "使用中です"};
    case EIO:
      return {TrashOutcome::kFailed, "ディスクの読み書きに失敗しました"};
    case EMLINK:
      return {TrashOutcome::kNoTrash, "ごみ箱の項目が多すぎます"};
    case ELOOP:
      // A trash folder that is a link is not used.
      if (trashSide) return {TrashOutcome::kNoTrash, "使えるごみ箱がありません"};
      return {TrashOutcome::kFailed, "パスにシンボリックリンクが多すぎます"};
    case ENOTDIR:
    case EEXIST:
    case ENOENT:
      if (trashSide) return {TrashOutcome::kNoTrash, "使えるごみ箱がありません"};
      break;
    case EINVAL:
    case EOPNOTSUPP:
      if (stage == Stage::kMove) {
        return {TrashOutcome::kNoTrash,
                "このボリュームでは、ごみ箱の中身を上書きせずに移動できません"};
      }
      break;
    default:
      break;
  }
  return {TrashOutcome::kFailed, "予期しないエラー、エラー番号 " + std::to_string(error)};
}

/// The file stayed where it was because of `error`; or, where the file
/// itself could not be reached, it is at least not moved.
TrashResult StayedAfter(int error, Stage stage) {
  Cause cause = CauseOf(error, stage);
  if (stage == Stage::kSource) {
    return Result(cause.outcome, "移動していません (" + cause.why + ")。");
  }
  return Stayed(cause.outcome, cause.why);
}

std::string ParentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The device and mount of a folder: a rename works within one mount only.
struct MountKey {
  dev_t device = 0;
  std::uint64_t mount = 0;  // 0 where the system does not say
  bool operator==(const MountKey&) const = default;
};

std::optional<MountKey> MountOf(int dirFd, const char* name, int flags) {
  struct statx info;
  if (statx(dirFd, name, flags, STATX_MNT_ID, &info) != 0) return std::nullopt;
  MountKey key;
  key.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  if ((info.stx_mask & STATX_MNT_ID) != 0) key.mount = info.stx_mnt_id;
  return key;
}

std::optional<MountKey> MountOfPath(const std::string& path) {
  return MountOf(AT_FDCWD, path.c_str(), 0);
}

/// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataFolder() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  std::string home;
  if (const char* fromEnv = getenv("HOME"); fromEnv != nullptr && fromEnv[0] != '\0') {
    home = fromEnv;
  } else {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) home = "/";
  return Join(Join(home, ".local"), "share");
}

/// Creates `path` and the folders above it that are missing, each 0700.
int MakeFolders(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return 0;
  int error = errno;
  if (error == EEXIST) return 0;
  if (error != ENOENT || path == "/") return error;
  if (int above = MakeFolders(ParentOf(path)); above != 0) return above;
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  return errno;
}

struct TrashFolder {
  Fd root;              // holds files/ and info/
  Fd files;
  Fd info;
  std::string topDir;   // what Path= is relative to; empty for the home trash
};

/// Opens (making it when missing) the folder `name` in `parentFd`; a link
/// is refused where `noFollow`.
int OpenFolderIn(int parentFd, const char* name, bool noFollow, Fd& out) {
  if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) return errno;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  out = Fd(openat(parentFd, name, flags));
  return out.valid() ? 0 : errno;
}

int OpenFilesAndInfo(TrashFolder& trash, bool noFollow) {
  if (int error = OpenFolderIn(trash.root.get(), "files", noFollow, trash.files); error != 0) {
    return error;
  }
  return OpenFolderIn(trash.root.get(), "info", noFollow, trash.info);
}

/// The volume's own trash, where its top folder is `topDir`: .Trash/UID
/// when .Trash is a real folder with the sticky bit, else .Trash-UID.
int OpenVolumeTrash(const std::string& topDir, TrashFolder& trash) {
  Fd top(open(topDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top.valid()) return errno;
  const uid_t me = geteuid();
  const std::string uid = std::to_string(static_cast<unsigned long>(me));
  trash.topDir = topDir;

  struct stat shared;
  if (fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
      (shared.st_mode & S_ISVTX) != 0) {
    Fd shareFd(openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat own;
    if (shareFd.valid() && OpenFolderIn(shareFd.get(), uid.c_str(), true, trash.root) == 0 &&
        fstat(trash.root.get(), &own) == 0 && own.st_uid == me &&
        OpenFilesAndInfo(trash, true) == 0) {
      return 0;
    }
  }

  const std::string own = ".Trash-" + uid;
  if (int error = OpenFolderIn(top.get(), own.c_str(), true, trash.root); error != 0) {
    return error;
  }
  struct stat rootStat;
  if (fstat(trash.root.get(), &rootStat) != 0) return errno;
  if (rootStat.st_uid != me) return ENOTDIR;  // someone else's: not ours to use
  return OpenFilesAndInfo(trash, true);
}

int OpenHomeTrash(const std::string& dataFolder, TrashFolder& trash) {
  if (int error = MakeFolders(dataFolder); error != 0) return error;
  Fd data(open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!data.valid()) return errno;
  if (int error = OpenFolderIn(data.get(), "Trash", false, trash.root); error != 0) return error;
  return OpenFilesAndInfo(trash, false);
}

/// The nearest folder at or above `path` that exists.
std::string NearestExisting(std::string path) {
  struct stat ignored;
  while (path != "/" && stat(path.c_str(), &ignored) != 0) path = ParentOf(path);
  return path;
}

/// The top folder of the mount that holds `folder` (a real path).
std::string TopOfMount(const std::string& folder, const MountKey& key) {
  std::string top = folder;
  while (top != "/") {
    std::string above = ParentOf(top);
    std::optional<MountKey> aboveKey = MountOfPath(above);
    if (!aboveKey || !(*aboveKey == key)) break;
    top = above;
  }
  return top;
}

/// The trash for a file of the folder `parent`: the home trash when it is
/// on the same mount, else the volume's own.
int OpenTrashFor(const std::string& parent, const MountKey& fileMount, TrashFolder& trash) {
  const std::string data = UserDataFolder();
  std::optional<MountKey> homeMount = MountOfPath(NearestExisting(Join(data, "Trash")));
  if (homeMount && *homeMount == fileMount) return OpenHomeTrash(data, trash);
  return OpenVolumeTrash(TopOfMount(parent, fileMount), trash);
}

std::string EscapedPath(const std::string& path) {
  std::unique_ptr<char, decltype(&g_free)> escaped(
      g_uri_escape_string(path.c_str(), "/", FALSE), &g_free);
  return escaped.get();
}

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return fdatasync(fd) == 0 ? 0 : errno;
}

std::atomic<unsigned> tempCounter{0};
std::atomic<bool> tempFilesForTesting{false};

/// Where O_TMPFILE is missing: a temporary file beside info/, renamed into
/// it without replacing.
int CreateInfoThroughTemp(const TrashFolder& trash, const std::string& infoName,
                          std::string_view content) {
  std::string temp = std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
                     std::to_string(tempCounter++) + std::string(kTempSuffix);
  Fd fd(openat(trash.root.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.valid()) return errno;
  int error = WriteAll(fd.get(), content);
  fd.Reset();
  if (error == 0 &&
      renameat2(trash.root.get(), temp.c_str(), trash.info.get(), infoName.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (error == 0) error = errno;
  unlinkat(trash.root.get(), temp.c_str(), 0);
  return error;
}

/// Makes info/`infoName` holding `content`, complete before it has its
/// name; EEXIST when the name is taken.
int CreateInfo(const TrashFolder& trash, const std::string& infoName, std::string_view content) {
  if (tempFilesForTesting) return CreateInfoThroughTemp(trash, infoName, content);
  Fd fd(openat(trash.info.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    int error = errno;
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
      return CreateInfoThroughTemp(trash, infoName, content);
    }
    return error;
  }
  if (int error = WriteAll(fd.get(), content); error != 0) return error;
  // Linking an open file by its /proc name needs no privilege; AT_EMPTY_PATH
  // is the way where /proc is not mounted.
  std::string procName = "/proc/self/fd/" + std::to_string(fd.get());
  if (linkat(AT_FDCWD, procName.c_str(), trash.info.get(), infoName.c_str(), AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  int error = errno;
  if (error != ENOENT) return error;
  if (linkat(fd.get(), "", trash.info.get(), infoName.c_str(), AT_EMPTY_PATH) == 0) return 0;
  error = errno;
  if (error == ENOENT || error == EPERM) return CreateInfoThroughTemp(trash, infoName, content);
  return error;
}

/// Removes the temporary info files that a process of ours left in `trash`
/// when it was killed mid-move: those of a process that has gone, and any
/// old enough that no move can still be writing it (its process number may
/// have been given to another program since).
void SweepStaleTemps(const TrashFolder& trash) {
  constexpr std::time_t kSurelyStaleSeconds = 600;
  int fd = openat(trash.root.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    return;
  }
  while (dirent* item = readdir(dir.get())) {
    std::string_view name = item->d_name;
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) continue;
    std::string_view rest = name.substr(kTempPrefix.size());
    long pid = std::strtol(std::string(rest.substr(0, rest.find('-'))).c_str(), nullptr, 10);
    if (pid <= 0 || pid == getpid()) continue;
    bool gone = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    struct stat temp;
    bool old = fstatat(trash.root.get(), item->d_name, &temp, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(temp.st_mode) && std::time(nullptr) - temp.st_mtime > kSurelyStaleSeconds;
    if (gone || old) unlinkat(trash.root.get(), item->d_name, 0);
  }
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The name of the `n`-th entry for `name` in a trash whose names may be
/// `limit` bytes long: "a.gif", "a.2.gif", "a.3.gif"... (the number before
/// the first dot). A name too long is cut at a character's boundary and
/// keeps its extension.
std::string TrashedName(const std::string& name, int n, std::size_t limit) {
  constexpr std::size_t kLongestKeptExtension = 32;
  auto dot = name.find('.', 1);
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string suffix = dot == std::string::npos ? "" : name.substr(dot);
  const std::string number = n == 1 ? "" : "." + std::to_string(n);
  if (stem.size() + number.size() + suffix.size() <= limit) return stem + number + suffix;

  // Too long: keep the last extension only, where it is short.
  auto lastDot = name.find_last_of('.');
  if (lastDot != std::string::npos && lastDot > 0 && name.size() - lastDot <= kLongestKeptExtension) {
    stem = name.substr(0, lastDot);
    suffix = name.substr(lastDot);
  } else {
    stem = name;
    suffix.clear();
  }
  std::size_t room = limit > number.size() + suffix.size() ? limit - number.size() - suffix.size() : 0;
  if (room < stem.size()) {
    while (room > 0 && IsContinuationByte(stem[room])) --room;
    stem.resize(room);
  }
  if (stem.empty()) stem = "_";
  return stem + number + suffix;
}

/// The Path= value of a .trashinfo, as written.
std::optional<std::string> InfoPath(int infoFd, const std::string& infoName) {
  Fd fd(openat(infoFd, infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string content;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd.get(), buffer, sizeof buffer)) > 0) content.append(buffer, got);
  if (!content.starts_with("[Trash Info]\n")) return std::nullopt;
  auto start = content.find("\nPath=");
  if (start == std::string::npos) return std::nullopt;
  start += 6;
  auto end = content.find('\n', start);
  if (end == std::string::npos) return std::nullopt;
  return content.substr(start, end - start);
}

/// What is true once the rename into the trash has been done.
TrashResult CheckMoved(const TrashFolder& trash, const std::string& entry, int parentFd,
                       const std::string& name, const std::string& escapedPath) {
  const std::string infoName = entry + std::string(kInfoSuffix);
  struct stat moved;
  if (fstatat(trash.files.get(), entry.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0) {
    return Result(TrashOutcome::kFailed,
                  "ごみ箱に移動しましたが、その直後にごみ箱の中から無くなりました。", true);
  }
  if (S_ISDIR(moved.st_mode)) {
    // The name became a folder between the look and the move: put it back.
    if (renameat2(trash.files.get(), entry.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) ==
        0) {
      unlinkat(trash.info.get(), infoName.c_str(), 0);
      return Folder();
    }
    return Result(TrashOutcome::kFolder,
                  "移動の途中でフォルダに変わったため、フォルダごとごみ箱に入りました"
                  " (ごみ箱から元に戻せます)。",
                  true);
  }
  std::optional<std::string> named = InfoPath(trash.info.get(), infoName);
  if (!named || *named != escapedPath) {
    return Result(TrashOutcome::kFailed,
                  "ごみ箱に入りましたが、元の場所を記した情報が書き換えられていて、"
                  "元に戻せないかもしれません。",
                  true);
  }
  struct stat now;
  if (fstatat(parentFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(now, moved)) {
    return Result(TrashOutcome::kFailed,
                  "ごみ箱に入りましたが、同じファイルが元の場所にも残っています。", true);
  }
  return {TrashOutcome::kMoved, {}, false};
}

/// The path made absolute, its trailing separators dropped.
std::string Absolute(std::string path) {
  if (path.front() != '/') {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (cwd) path = Join(cwd.get(), path);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

void UseTrashInfoTempFilesForTesting(bool on) { tempFilesForTesting = on; }

TrashResult MoveToTrash(const Text& path) {
  // A text that spells no file name (or would be cut short at a NUL and so
  // name another file) names nothing that exists.
  std::optional<std::string> native = posix::NativePath(path);
  if (!native || native->empty() || native->find('\0') != std::string::npos) {
    return Missing();
  }
  const std::string absolute = Absolute(*native);

  struct stat before;
  if (lstat(absolute.c_str(), &before) != 0) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Missing();
    return StayedAfter(error, Stage::kSource);
  }
  if (S_ISDIR(before.st_mode)) return Folder();

  // The folder by its real path, so that the trash's record names where the
  // file really is and the volume's top is found above it.
  const std::string name = absolute.substr(absolute.find_last_of('/') + 1);
  std::unique_ptr<char, decltype(&free)> real(realpath(ParentOf(absolute).c_str(), nullptr),
                                               &free);
  if (!real) {
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Missing();
    return StayedAfter(error, Stage::kSource);
  }
  const std::string parent = real.get();
  Fd parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd.valid()) {
    int error = errno;
    if (error == ENOENT) return Missing();
    return StayedAfter(error, Stage::kSource);
  }
  if (fstatat(parentFd.get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    int error = errno;
    if (error == ENOENT) return Missing();
    return StayedAfter(error, Stage::kSource);
  }
  if (S_ISDIR(before.st_mode)) return Folder();
  std::optional<MountKey> fileMount = MountOf(parentFd.get(), "", AT_EMPTY_PATH);
  if (!fileMount) return StayedAfter(errno, Stage::kSource);

  TrashFolder trash;
  if (int error = OpenTrashFor(parent, *fileMount, trash); error != 0) {
    return StayedAfter(error, Stage::kTrashFolder);
  }
  SweepStaleTemps(trash);

  const std::string fullPath = Join(parent, name);
  std::string recorded = fullPath;
  if (!trash.topDir.empty()) {
    recorded = trash.topDir == "/" ? fullPath.substr(1) : fullPath.substr(trash.topDir.size() + 1);
  }
  const std::string escapedPath = EscapedPath(recorded);
  const std::string content =
      "[Trash Info]\nPath=" + escapedPath + "\nDeletionDate=" + DeletionDate() + "\n";

  long filesMax = fpathconf(trash.files.get(), _PC_NAME_MAX);
  long infoMax = fpathconf(trash.info.get(), _PC_NAME_MAX);
  if (filesMax <= 0) filesMax = NAME_MAX;
  if (infoMax <= 0) infoMax = NAME_MAX;
  std::size_t limit = static_cast<std::size_t>(
      std::min<long>(filesMax, infoMax - static_cast<long>(kInfoSuffix.size())));

  constexpr int kMostTries = 100000;
  for (int n = 1; n <= kMostTries; ++n) {
    const std::string entry = TrashedName(name, n, limit);
    const std::string infoName = entry + std::string(kInfoSuffix);
    int error = CreateInfo(trash, infoName, content);
    if (error == EEXIST) continue;
    if (error == ENAMETOOLONG && limit > 64) {
      // The volume counts its limit otherwise than it says: shorter names.
      limit -= 16;
      n = 0;
      continue;
    }
    if (error != 0) return StayedAfter(error, Stage::kInfo);

    if (renameat2(parentFd.get(), name.c_str(), trash.files.get(), entry.c_str(),
                  RENAME_NOREPLACE) == 0) {
      return CheckMoved(trash, entry, parentFd.get(), name, escapedPath);
    }
    error = errno;
    unlinkat(trash.info.get(), infoName.c_str(), 0);
    if (error == EEXIST) continue;  // a file without its info holds the name
    struct stat now;
    if (error == ENOENT) {
      // Either the file went before the rename (whatever is at the name now
      // came later) or files/ itself was taken away.
      struct stat files;
      if (fstat(trash.files.get(), &files) == 0 && files.st_nlink > 0) return Missing();
    } else if (fstatat(parentFd.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 &&
               errno == ENOENT) {
      return Missing();
    }
    // Refused: by the file's folder, or by files/ when the info was let in
    // but the file is not.
    if ((error == EACCES || error == EPERM) &&
        faccessat(trash.files.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
      return StayedAfter(error, Stage::kTrashFolder);
    }
    return StayedAfter(error, Stage::kMove);
  }
  return Stayed(TrashOutcome::kNoTrash, "ごみ箱に同じ名前の項目が多すぎます");
}

}  // namespace hlc
