/*
 * Gives trash tests a throwaway root folder, reads and checks trash folders on disk, and mounts or
 * fills file systems for them. SetUpTrashTestEnvironment has to come first: it stores the root and
 * records whether mounts are possible, and HomeTrash, the cleanup at exit and both ScopedMount
 * constructors rely on that shared state. ListTrash parses the .trashinfo files, TrashedAs filters
 * its result by original path, and WhyLost combines that with a byte comparison. Problems come
 * back as text, where an empty string means success, while a failed mount leaves its reason in
 * why_.
 */
#include "platform/trash_test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

fs::path& Root() {
  static fs::path root;
  return root;
}

// Turns true only once both the unshare and the private remount of "/" have succeeded; until then
// ScopedMount refuses to mount.
bool& PrivateMounts() {
  static bool available = false;
  return available;
}

void RemoveRoot() {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(
           Root(), fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Adding owner rights to a folder before the iterator steps on lets the walk enter it and
    // remove_all delete its contents, even if a test took those rights away.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(Root(), ignored);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each "%" followed by two hex digits into one byte: "a%20b" gives "a b", since 2 * 16 + 0 =
// 32. A "%" without two hex digits after it, as in "50%" or "%4", is copied unchanged.
std::string Unescape(const std::string& escaped) {
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size() && HexDigit(escaped[i + 1]) >= 0 &&
        HexDigit(escaped[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(escaped[i + 1]) * 16 + HexDigit(escaped[i + 2]));
      i += 2;
    } else {
      out += escaped[i];
    }
  }
  return out;
}

std::string Utf8(const fs::path& path) {
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

/// Runs a system tool quietly; its exit status, or -1 when it did not run.
int RunTool(const std::vector<std::string>& arguments) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Only stdout and stderr are silenced; if /dev/null cannot be opened the tool still runs, with
    // its output visible.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which outlives the exec; execv needs the null entry
    // that closes the list.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
      // execv returns only on failure, so reaching the next round means the tool could not be
      // started from this folder.
      execv((folder + arguments[0]).c_str(), argv.data());
    }
    // _exit skips the atexit handlers; a plain exit would run RemoveRoot in the child and delete
    // the parent's folders. The caller sees 127 when no folder had the tool.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool killed by a signal has no exit status and also counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The leading "\n" ties each key to the start of a line, and the header's own newline serves the
// first key. Requiring a final newline catches a file cut off in its last line.
bool IsTrashInfoComplete(const std::string& content) {
  return content.starts_with("[Trash Info]\n") && content.find("\nPath=") != std::string::npos &&
         content.find("\nDeletionDate=") != std::string::npos && content.ends_with("\n");
}

}  // namespace

void SetUpTrashTestEnvironment() {
  std::string pattern = Utf8(fs::temp_directory_path() / "hlc-trash-XXXXXX");
  // mkdtemp replaces the X's inside `pattern` itself, so the string then holds the real folder
  // name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  Root() = fs::canonical(pattern);
  fs::create_directories(Root() / "home");
  fs::create_directories(Root() / "data");
  setenv("HOME", (Root() / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (Root() / "data").c_str(), 1);
  // Registered after Root() was first used, so at exit RemoveRoot runs before the static path is
  // destroyed.
  std::atexit(RemoveRoot);
  // Mounts made for a test then vanish with the process, whatever happens.
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
    PrivateMounts() = true;
  }
}

fs::path HomeTrash() { return Root() / "data" / "Trash"; }

std::vector<TrashedEntry> ListTrash(const fs::path& trash) {
  std::vector<TrashedEntry> entries;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(trash / "info", error)) {
    if (item.path().extension() != ".trashinfo") continue;
    TrashedEntry entry;
    // stem() drops only the last extension: "a.txt.trashinfo" belongs to files/a.txt.
    entry.file = trash / "files" / item.path().stem();
    std::ifstream in(item.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Path=", 0) == 0) entry.escapedPath = line.substr(5);
      if (line.rfind("DeletionDate=", 0) == 0) entry.deletionDate = line.substr(13);
    }
    entry.path = Unescape(entry.escapedPath);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<TrashedEntry> TrashedAs(const fs::path& trash, const fs::path& original,
                                    const fs::path& topDir) {
  std::vector<TrashedEntry> found;
  for (TrashedEntry& entry : ListTrash(trash)) {
    fs::path named = fs::u8path(entry.path);
    // With `topDir` /mnt/v, "Path=docs/a.txt" becomes /mnt/v/docs/a.txt. The comparison below is
    // on the path text alone, so symlinks or ".." are not resolved.
    if (named.is_relative() && !topDir.empty()) named = topDir / named;
    if (named == original) found.push_back(std::move(entry));
  }
  return found;
}

void EmptyTrash(const fs::path& trash) {
  std::error_code ignored;
  fs::remove_all(trash / "files", ignored);
  fs::remove_all(trash / "info", ignored);
}

// A file that cannot be opened reads as empty, so WhyLost checks existence before comparing bytes.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WhyLost(const fs::path& original, const std::string& bytes, const fs::path& trash,
                    const fs::path& topDir) {
  std::error_code error;
  // symlink_status looks at the link itself, so even a dangling link counts as present.
  if (fs::exists(fs::symlink_status(original, error))) {
    return ReadBytes(original) == bytes ? "" : Utf8(original) + " holds other bytes";
  }
  auto entries = TrashedAs(trash.empty() ? HomeTrash() : trash, original, topDir);
  if (entries.empty()) return Utf8(original) + " is neither in place nor in the trash";
  // The same path may have been trashed several times; one entry with the right bytes is enough.
  for (const TrashedEntry& entry : entries) {
    if (fs::exists(fs::symlink_status(entry.file, error)) && ReadBytes(entry.file) == bytes) {
      return "";
    }
  }
  return Utf8(original) + " has a .trashinfo but its bytes are not in the trash";
}

std::string TrashFaults(const fs::path& trash, bool infoWithoutFileAllowed) {
  std::string faults;
  std::error_code error;
  std::vector<std::string> infoNames;
  for (const auto& item : fs::directory_iterator(trash / "info", error)) {
    std::string name = Utf8(item.path().filename());
    if (item.path().extension() != ".trashinfo") {
      faults += "stray file in info/: " + name + "\n";
      continue;
    }
    std::string content = ReadBytes(item.path());
    if (!IsTrashInfoComplete(content)) faults += "incomplete " + name + ": \"" + content + "\"\n";
    fs::path file = trash / "files" / item.path().stem();
    if (!infoWithoutFileAllowed && !fs::exists(fs::symlink_status(file, error))) {
      faults += name + " has no file\n";
    }
  }
  for (const auto& item : fs::directory_iterator(trash / "files", error)) {
    // The suffix is appended to the full name, not swapped for the extension: "a.txt" needs
    // "a.txt.trashinfo".
    fs::path info = trash / "info" / (item.path().filename().native() + ".trashinfo");
    if (!fs::exists(fs::symlink_status(info, error))) {
      faults += Utf8(item.path().filename()) + " in files/ has no .trashinfo\n";
    }
  }
  for (const auto& item : fs::directory_iterator(trash, error)) {
    std::string name = Utf8(item.path().filename());
    if (name != "files" && name != "info" && name != "directorysizes") {
      faults += "stray file in the trash folder: " + name + "\n";
    }
  }
  return faults;
}

void FillUp(const fs::path& folder, bool inodesToo) {
  fs::path filler = folder / "filler";
  fs::create_directories(filler);
  {
    int fd = open((filler / "blocks").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::string block(65536, 'x');
      std::size_t size = block.size();
      // Each ENOSPC halves the write, from 65536 down to 1 and then 0, which ends the loop once
      // not even one byte fits. A short write needs no bookkeeping because every byte is the same.
      while (size > 0) {
        ssize_t written = write(fd, block.data(), size);
        if (written < 0) {
          if (errno != ENOSPC) break;
          size /= 2;  // the last blocks, as far as they go
        }
      }
      fsync(fd);
      close(fd);
    }
  }
  if (inodesToo) {
    for (int i = 0;; ++i) {
      int fd = open((filler / ("i" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                    0600);
      if (fd < 0) break;
      // Closing at once keeps the process's descriptor limit from ending the loop before the file
      // system is full.
      close(fd);
    }
  }
  sync();
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = getenv(name)) {
    had_ = true;
    // Copied before setenv, which may invalidate the pointer getenv returned. had_ keeps an unset
    // variable distinct from one set to an empty value.
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedMount::ScopedMount(const fs::path& folder, const std::string& type,
                         const fs::path& readOnlyBindOf)
    : folder_(folder) {
  Mount(folder, type, readOnlyBindOf);
}

ScopedMount::ScopedMount(const fs::path& folder, const DiskImage& image) : folder_(folder) {
  if (!PrivateMounts()) {
    why_ = "mounting a volume for the test needs root and a mount namespace";
    return;
  }
  if (access("/dev/loop-control", W_OK) != 0) {
    why_ = "no loop devices here (/dev/loop-control)";
    return;
  }
  static int count = 0;
  image_ = Root() / ("image-" + std::to_string(++count) + "." + image.type);
  {
    // The temporary stream creates the empty file and closes it at once; resize_file needs an
    // existing file.
    std::ofstream(image_, std::ios::binary);
  }
  std::error_code error;
  // Widening before multiplying avoids int overflow from 2048 megabytes up; the default 8 gives
  // 8388608 bytes.
  fs::resize_file(image_, static_cast<std::uintmax_t>(image.megabytes) * 1024 * 1024, error);
  // For ext4, -F accepts a regular file instead of a device and -m 0 reserves no blocks for root.
  // Other types get the image path alone.
  std::vector<std::string> mkfs = {"mkfs." + image.type, "-q", "-F", "-m", "0",
                                   image_.string()};
  if (image.type != "ext4") mkfs = {"mkfs." + image.type, image_.string()};
  if (error || RunTool(mkfs) != 0) {
    why_ = "mkfs." + image.type + " did not make the image (is it installed?)";
    return;
  }
  fs::create_directories(folder);
  if (RunTool({"mount", "-o", "loop", image_.string(), folder.string()}) != 0) {
    why_ = "mount -o loop of the " + image.type + " image failed (is " + image.type +
           " in this kernel?)";
    return;
  }
  mounted_ = true;
}

void ScopedMount::Mount(const fs::path& folder, const std::string& type,
                        const fs::path& readOnlyBindOf) {
  if (!PrivateMounts()) {
    why_ = "mounting a volume for the test needs root and a mount namespace";
    return;
  }
  fs::create_directories(folder);
  int result;
  if (readOnlyBindOf.empty()) {
    result = mount(type.c_str(), folder.c_str(), type.c_str(), 0, nullptr);
  } else {
    result = mount(readOnlyBindOf.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
    if (result == 0) {
      // A bind mount ignores MS_RDONLY when first made, so a second remount call applies it. If
      // that fails, the writable bind is detached again.
      result = mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
      if (result != 0) umount2(folder.c_str(), MNT_DETACH);
    }
  }
  if (result != 0) {
    why_ = std::string("mount failed: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ScopedMount::~ScopedMount() {
  // Unmounts only what this object mounted, and before the image behind it is deleted. MNT_DETACH
  // works even while files there are still open.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  std::error_code ignored;
  if (!image_.empty()) fs::remove(image_, ignored);
}

}  // namespace hlc::testing
