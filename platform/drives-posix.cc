// The drives of a POSIX system: "/" and every mounted volume that holds real
// files, read from the kernel's mount table of this process.
#include "platform/drives.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/posix_names.h"

namespace hlc {

// Not in the header: the tests hand it a mount table and folders of their own.
// Volumes on block devices are those whose source lies in `deviceFolder`.
std::vector<DriveEntry> DrivesFromMountInfo(std::string_view mountInfo,
                                            const std::string& deviceFolder,
                                            const std::string& labelFolder,
                                            const std::string& blockClassFolder);

namespace {

namespace fs = std::filesystem;

struct Mount {
  std::string root;        // the part of the file system mounted here
  std::string mountPoint;
  std::string options;     // per-mount options: "rw,nosuid,..."
  std::string fsType;
  std::string source;
};

// The kernel writes blanks, tabs, newlines and backslashes in paths as
// three-digit octal escapes.
std::string UnescapeOctal(std::string_view field) {
  auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
        isOctal(field[i + 2]) && isOctal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// udev writes unsafe characters of a label as "\xHH".
std::string UnescapeHex(std::string_view name) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
      out += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// One line: id parent major:minor root mount-point options [optional...] -
// type source super-options.
std::vector<Mount> ParseMountInfo(std::string_view text) {
  std::vector<Mount> mounts;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    auto dash = std::find(parts.begin(), parts.end(), "-");
    if (parts.size() < 6 || dash == parts.end() || dash - parts.begin() < 6 ||
        parts.end() - dash < 3) {
      continue;
    }
    Mount mount;
    mount.root = UnescapeOctal(parts[3]);
    mount.mountPoint = UnescapeOctal(parts[4]);
    mount.options = parts[5];
    mount.fsType = *(dash + 1);
    mount.source = UnescapeOctal(*(dash + 2));
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

bool HasOption(const std::string& options, std::string_view wanted) {
  std::size_t start = 0;
  while (start <= options.size()) {
    std::size_t end = options.find(',', start);
    if (end == std::string::npos) end = options.size();
    if (std::string_view(options).substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

bool IsNetworkFileSystem(const std::string& type) {
  static const char* const kTypes[] = {
      "nfs",  "nfs4",      "cifs",           "smb3",        "smbfs",
      "ncpfs", "afs",      "ceph",           "9p",          "glusterfs",
      "davfs", "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs",
  };
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Read-only images and read-only binds of a part of a file system are what
// sandboxes (snaps, flatpaks, containers) set up; they hold no files of the user.
bool IsSandboxMount(const Mount& mount) {
  if (mount.fsType == "squashfs" || mount.fsType == "erofs") return true;
  return HasOption(mount.options, "ro") && mount.root != "/";
}

bool IsOnBlockDevice(const Mount& mount, const std::string& deviceFolder) {
  if (mount.fsType == "zfs") return true;  // its sources are pool names
  return mount.source.rfind(deviceFolder, 0) == 0;
}

std::string Canonical(const std::string& path) {
  std::error_code error;
  auto resolved = fs::canonical(path, error);
  return error ? path : resolved.string();
}

std::map<std::string, std::string> LabelsByDevice(const std::string& labelFolder) {
  std::map<std::string, std::string> labels;
  std::error_code error;
  for (fs::directory_iterator it(labelFolder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    auto device = fs::canonical(it->path(), ignored);
    if (ignored) continue;
    labels[device.string()] = UnescapeHex(it->path().filename().string());
  }
  return labels;
}

bool ReadsOne(const fs::path& file) {
  std::ifstream in(file);
  char c = 0;
  return in.get(c) && c == '1';
}

bool IsRemovable(const std::string& device, const std::string& blockClassFolder) {
  std::error_code error;
  auto entry = fs::canonical(fs::path(blockClassFolder) / fs::path(device).filename(), error);
  if (error) return false;
  // A partition's own folder has no "removable"; its disk's folder above has.
  return ReadsOne(entry / "removable") || ReadsOne(entry.parent_path() / "removable");
}

Text FromSystem(const std::string& bytes) { return posix::TextFromNative(bytes); }

}  // namespace

std::vector<DriveEntry> DrivesFromMountInfo(std::string_view mountInfo,
                                            const std::string& deviceFolder,
                                            const std::string& labelFolder,
                                            const std::string& blockClassFolder) {
  // A later mount on the same point hides the earlier one.
  std::map<std::string, Mount> byMountPoint;
  for (Mount& mount : ParseMountInfo(mountInfo)) {
    if (mount.mountPoint == "/") {
      byMountPoint[mount.mountPoint] = std::move(mount);
      continue;
    }
    std::error_code error;
    bool realFiles = IsNetworkFileSystem(mount.fsType) || IsOnBlockDevice(mount, deviceFolder);
    if (!realFiles || IsSandboxMount(mount) ||
        !fs::is_directory(mount.mountPoint, error)) {
      byMountPoint.erase(mount.mountPoint);
      continue;
    }
    byMountPoint[mount.mountPoint] = std::move(mount);
  }

  auto labels = LabelsByDevice(labelFolder);
  std::vector<DriveEntry> drives;
  if (!byMountPoint.count("/")) drives.push_back({u"/", u"/", DriveKind::kFixed});
  for (const auto& [point, mount] : byMountPoint) {  // "/" sorts first
    DriveEntry drive;
    drive.root = FromSystem(point);
    drive.displayText = drive.root;
    if (IsNetworkFileSystem(mount.fsType)) {
      drive.kind = DriveKind::kNetwork;
      drive.displayText += u" " + FromSystem(mount.source);
    } else if (IsOnBlockDevice(mount, deviceFolder)) {
      std::string device = Canonical(mount.source);
      if (mount.fsType == "iso9660" || mount.fsType == "udf") {
        drive.kind = DriveKind::kCdRom;
      } else if (IsRemovable(device, blockClassFolder)) {
        drive.kind = DriveKind::kRemovable;
      }
      auto label = labels.find(device);
      if (label != labels.end()) drive.displayText += u" [" + FromSystem(label->second) + u"]";
    }
    drives.push_back(std::move(drive));
  }
  return drives;
}

std::vector<DriveEntry> ListDrives() {
  std::ifstream in("/proc/self/mountinfo");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DrivesFromMountInfo(text, "/dev/", "/dev/disk/by-label", "/sys/class/block");
}

Text DriveRootOf(const Text& path) {
  Text best = u"/";
  for (const DriveEntry& drive : ListDrives()) {
    const Text& root = drive.root;
    bool inside = path == root ||
                  (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                   (root.back() == u'/' || path[root.size()] == u'/'));
    if (inside && root.size() > best.size()) best = root;
  }
  return best;
}

}  // namespace hlc
