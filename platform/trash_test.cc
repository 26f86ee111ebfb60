#include "platform/trash.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/trash_temp_files.h"
#include "platform/trash_test_support.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

namespace fs = std::filesystem;
using testing::EmptyTrash;
using testing::HomeTrash;
using testing::ScopedMount;
using testing::TempFolder;
using testing::TrashFaults;
using testing::TrashedAs;
using testing::WhyLost;

fs::path U8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

Text PathText(const fs::path& path) { return TextFromUtf8(Utf8(path)); }

/// Whether an escaped Path= value holds nothing a reader could take for
/// something else: every byte outside the URI's plain characters is %XX.
bool IsUriEscaped(const std::string& value) {
  static const std::regex kEscaped("([A-Za-z0-9/._~!$&'()*+,;=:@-]|%[0-9A-F]{2})*");
  return std::regex_match(value, kEscaped);
}

/// A DeletionDate= value, local time as the trash wants it, within a
/// couple of minutes of now.
bool IsRecentDeletionDate(const std::string& value) {
  static const std::regex kForm(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})");
  if (!std::regex_match(value, kForm)) return false;
  std::tm parsed = {};
  std::istringstream in(value);
  in >> std::get_time(&parsed, "%Y-%m-%dT%H:%M:%S");
  parsed.tm_isdst = -1;
  double seconds = std::difftime(std::time(nullptr), std::mktime(&parsed));
  return seconds > -120 && seconds < 120;
}

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override { EmptyTrash(HomeTrash()); }

  /// A file of the site holding its own name as its bytes.
  fs::path Make(std::string_view name, const fs::path& in = {}) {
    fs::path file = (in.empty() ? site_.path() : in) / U8(name);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << name;
    return file;
  }

  TempFolder site_;
};

struct NameCase {
  const char* name;
  const char* escaped;  // the name's part of Path=
};

TEST_F(TrashTest, MovesFileToHomeTrashWithItsTrashInfo) {
  const NameCase cases[] = {
      {"a.gif", "a.gif"},
      {"a b.gif", "a%20b.gif"},
      {"日本語の画像.gif", "%E6%97%A5%E6%9C%AC%E8%AA%9E%E3%81%AE%E7%94%BB%E5%83%8F.gif"},
      {"100%.gif", "100%25.gif"},
      {"a#b?c.txt", "a%23b%3Fc.txt"},
      {"README", "README"},
      {".htaccess", ".htaccess"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = Make(c.name);

    TrashResult result = MoveToTrash(PathText(file));

    EXPECT_EQ(result.outcome, TrashOutcome::kMoved);
    EXPECT_TRUE(result.reason.empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    auto entries = TrashedAs(HomeTrash(), file);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(testing::ReadBytes(entries[0].file), c.name);
    EXPECT_TRUE(IsUriEscaped(entries[0].escapedPath)) << entries[0].escapedPath;
    EXPECT_TRUE(entries[0].escapedPath.ends_with(std::string("/") + c.escaped))
        << entries[0].escapedPath;
    EXPECT_TRUE(IsRecentDeletionDate(entries[0].deletionDate)) << entries[0].deletionDate;
  }
}

TEST_F(TrashTest, SameNameTrashedTwiceKeepsBoth) {
  fs::path file = Make("a.gif");
  ASSERT_EQ(MoveToTrash(PathText(file)).outcome, TrashOutcome::kMoved);
  std::ofstream(file, std::ios::binary) << "second";

  EXPECT_EQ(MoveToTrash(PathText(file)).outcome, TrashOutcome::kMoved);

  auto entries = TrashedAs(HomeTrash(), file);
  ASSERT_EQ(entries.size(), 2u);
  std::set<std::string> bytes;
  for (const auto& entry : entries) bytes.insert(testing::ReadBytes(entry.file));
  EXPECT_EQ(bytes, (std::set<std::string>{"a.gif", "second"}));
}

TEST_F(TrashTest, DoubledSeparatorNamesTheFileOnce) {
  fs::path file = Make("a.gif");

  TrashResult result = MoveToTrash(PathText(site_.path()) + u"//a.gif");

  EXPECT_EQ(result.outcome, TrashOutcome::kMoved);
  EXPECT_EQ(TrashedAs(HomeTrash(), file).size(), 1u);
}

TEST_F(TrashTest, LinkGoesItselfAndItsTargetStays) {
  fs::path target = Make("target.gif");
  fs::path link = site_.path() / "link.gif";
  fs::create_symlink(target, link);

  EXPECT_EQ(MoveToTrash(PathText(link)).outcome, TrashOutcome::kMoved);

  auto entries = TrashedAs(HomeTrash(), link);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(entries[0].file)));
  EXPECT_EQ(WhyLost(target, "target.gif"), "");
}

TEST_F(TrashTest, MissingFileIsReportedAndTrashUntouched) {
  const fs::path missing[] = {site_.path() / "gone.gif", site_.path() / "no-folder" / "a.gif"};
  for (const fs::path& path : missing) {
    SCOPED_TRACE(Utf8(path));
    TrashResult result = MoveToTrash(PathText(path));
    EXPECT_EQ(result.outcome, TrashOutcome::kMissing);
    EXPECT_EQ(result.reason, TextFromUtf8("ファイルが見つかりません。"));
    EXPECT_FALSE(result.inTrash);
  }
  EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
}

// A path that leads nowhere the system can follow: nothing moves, and the
// message says so rather than that a file stayed.
TEST_F(TrashTest, UnreachablePathSaysNothingMoved) {
  fs::create_directory_symlink("loop", site_.path() / "loop");
  Make("file.gif");
  struct Unreachable {
    fs::path path;
    TrashOutcome outcome;
    const char* reason;
  } cases[] = {
      {site_.path() / "loop" / "a.gif", TrashOutcome::kFailed,
       "移動していません (パスにシンボリックリンクが多すぎます)。"},
      {site_.path() / (std::string(256, 'a') + ".gif"), TrashOutcome::kFailed,
       "移動していません (パスか名前が長すぎます)。"},
      {site_.path() / "file.gif" / "a.gif", TrashOutcome::kMissing, "ファイルが見つかりません。"},
  };
  for (const Unreachable& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    TrashResult result = MoveToTrash(PathText(c.path));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.reason, TextFromUtf8(c.reason));
  }
  EXPECT_EQ(WhyLost(site_.path() / "file.gif", "file.gif"), "");
  EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
}

// Each way of breaking the home trash leaves the file where it is.
TEST_F(TrashTest, UnusableHomeTrashLeavesFileInPlace) {
  const fs::path data = HomeTrash().parent_path();
  struct BrokenTrash {
    const char* what;
    fs::path blocker;  // made a plain file
  } cases[] = {
      {"data folder is a file", data},
      {"Trash is a file", HomeTrash()},
      {"Trash/files is a file", HomeTrash() / "files"},
      {"Trash/info is a file", HomeTrash() / "info"},
  };
  const fs::path away = data.parent_path() / "data.away";
  for (const BrokenTrash& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = Make("a.gif");
    fs::rename(data, away);
    fs::create_directories(c.blocker.parent_path());
    std::ofstream(c.blocker) << "not a folder";

    TrashResult result = MoveToTrash(PathText(file));

    EXPECT_EQ(result.outcome, TrashOutcome::kNoTrash);
    EXPECT_EQ(result.reason, TextFromUtf8("元の場所に残っています (使えるごみ箱がありません)。"));
    EXPECT_EQ(WhyLost(file, "a.gif"), "");
    EXPECT_TRUE(fs::exists(file));
    fs::remove_all(data);
    fs::rename(away, data);
  }
}

// Either half of the trash refusing is the trash's fault, not the file's.
TEST_F(TrashTest, UnwritableHomeTrashLeavesFileInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  for (const char* locked : {"info", "files"}) {
    SCOPED_TRACE(locked);
    fs::path file = Make("a.gif");
    fs::create_directories(HomeTrash() / "files");
    fs::create_directories(HomeTrash() / "info");
    fs::permissions(HomeTrash() / locked, fs::perms::owner_read | fs::perms::owner_exec);

    TrashResult result = MoveToTrash(PathText(file));

    fs::permissions(HomeTrash() / locked, fs::perms::owner_all);
    EXPECT_EQ(result.outcome, TrashOutcome::kNoTrash);
    EXPECT_EQ(result.reason,
              TextFromUtf8("元の場所に残っています (ごみ箱に書き込む権限がありません)。"));
    EXPECT_EQ(WhyLost(file, "a.gif"), "");
    EXPECT_EQ(TrashFaults(HomeTrash()), "");
  }
}

// A file on a volume of its own goes to that volume's .Trash-UID, named
// relative to the volume's top.
TEST_F(TrashTest, FileOnOtherVolumeGoesToThatVolumesTrash) {
  for (const char* type : {"tmpfs", "ramfs"}) {
    SCOPED_TRACE(type);
    fs::path volume = site_.path() / type;
    ScopedMount mount(volume, type);
    if (!mount.mounted()) GTEST_SKIP() << mount.why();
    fs::path file = Make("a b.gif", volume / "site");

    TrashResult result = MoveToTrash(PathText(file));

    EXPECT_EQ(result.outcome, TrashOutcome::kMoved);
    fs::path volumeTrash = volume / (".Trash-" + std::to_string(geteuid()));
    auto entries = TrashedAs(volumeTrash, file, volume);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].escapedPath, "site/a%20b.gif");
    EXPECT_EQ(WhyLost(file, "a b.gif", volumeTrash, volume), "");
    EXPECT_EQ(fs::status(volumeTrash).permissions(), fs::perms::owner_all);
    EXPECT_EQ(TrashFaults(volumeTrash), "");
    EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
  }
}

// A volume's shared .Trash with the sticky bit holds a folder per user; one
// without the sticky bit, or a link, is passed over for .Trash-UID.
TEST_F(TrashTest, VolumeSharedTrashIsUsedOnlyWhenSafe) {
  const std::string uid = std::to_string(geteuid());
  struct SharedCase {
    const char* what;
    std::function<void(const fs::path& volume)> make;
    const char* used;  // the trash folder under the volume
  } cases[] = {
      {"sticky .Trash",
       [](const fs::path& v) {
         fs::create_directory(v / ".Trash");
         fs::permissions(v / ".Trash", fs::perms::all | fs::perms::sticky_bit);
       },
       ".Trash/UID"},
      {".Trash without the sticky bit",
       [](const fs::path& v) {
         fs::create_directory(v / ".Trash");
         fs::permissions(v / ".Trash", fs::perms::all);
       },
       ".Trash-UID"},
      {".Trash a link to a sticky folder",
       [](const fs::path& v) {
         fs::create_directory(v / "elsewhere");
         fs::permissions(v / "elsewhere", fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink("elsewhere", v / ".Trash");
       },
       ".Trash-UID"},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path volume = site_.path() / "volume";
    ScopedMount mount(volume, "tmpfs");
    if (!mount.mounted()) GTEST_SKIP() << mount.why();
    c.make(volume);
    fs::path file = Make("a.gif", volume / "site");

    EXPECT_EQ(MoveToTrash(PathText(file)).outcome, TrashOutcome::kMoved);

    std::string used = c.used;
    used.replace(used.find("UID"), 3, uid);
    EXPECT_EQ(TrashedAs(volume / used, file, volume).size(), 1u);
    EXPECT_EQ(WhyLost(file, "a.gif", volume / used, volume), "");
  }
}

// A volume whose .Trash-UID is not a folder of ours keeps the file.
TEST_F(TrashTest, VolumeWithoutUsableTrashLeavesFileInPlace) {
  const std::string own = ".Trash-" + std::to_string(geteuid());
  struct BrokenCase {
    const char* what;
    std::function<bool(const fs::path& volume)> make;  // false: cannot here
  } cases[] = {
      {"a plain file", [&](const fs::path& v) { return !!(std::ofstream(v / own) << "x"); }},
      {"a link to a folder",
       [&](const fs::path& v) {
         fs::create_directory(v / "elsewhere");
         fs::create_directory_symlink("elsewhere", v / own);
         return true;
       }},
      {"someone else's folder",
       [&](const fs::path& v) {
         fs::create_directory(v / own);
         return geteuid() == 0 && chown((v / own).c_str(), 12345, 12345) == 0;
       }},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path volume = site_.path() / "volume";
    ScopedMount mount(volume, "tmpfs");
    if (!mount.mounted()) GTEST_SKIP() << mount.why();
    if (!c.make(volume)) continue;
    fs::path file = Make("a b.gif", volume);

    TrashResult result = MoveToTrash(PathText(file));

    EXPECT_EQ(result.outcome, TrashOutcome::kNoTrash);
    EXPECT_EQ(result.reason, TextFromUtf8("元の場所に残っています (使えるごみ箱がありません)。"));
    EXPECT_EQ(WhyLost(file, "a b.gif"), "");
    EXPECT_TRUE(testing::ListTrash(volume / "elsewhere").empty());
    EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
  }
}

TEST_F(TrashTest, ReadOnlyFolderLeavesFileInPlace) {
  fs::path folder = site_.path() / "locked";
  fs::path file = Make("a.gif", folder);
  std::unique_ptr<ScopedMount> mount;
  if (geteuid() == 0) {
    // Root writes into any folder; a read-only mount of it stops root too.
    mount = std::make_unique<ScopedMount>(folder, "", folder);
    if (!mount->mounted()) GTEST_SKIP() << mount->why();
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }

  TrashResult result = MoveToTrash(PathText(file));

  // Root meets the read-only volume, anyone else the folder's permissions.
  EXPECT_EQ(result.outcome, TrashOutcome::kNoPermission);
  EXPECT_EQ(result.reason,
            TextFromUtf8(geteuid() == 0 ? "元の場所に残っています (読み取り専用のボリュームです)。"
                                        : "元の場所に残っています (このファイルを移動する権限が"
                                          "ありません)。"));
  EXPECT_EQ(WhyLost(file, "a.gif"), "");
  EXPECT_EQ(TrashFaults(HomeTrash()), "");
  mount.reset();
  fs::permissions(folder, fs::perms::owner_all);
}

// An immutable file: the folder and the trash take it, the file refuses.
TEST_F(TrashTest, ImmutableFileLeavesFileInPlace) {
  fs::path file = Make("a.gif");
  int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
             (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!set) {
    close(fd);
    GTEST_SKIP() << "this file system or user cannot make a file immutable";
  }

  TrashResult result = MoveToTrash(PathText(file));

  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(result.outcome, TrashOutcome::kNoPermission);
  EXPECT_EQ(WhyLost(file, "a.gif"), "");
  EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
}

/// Whether `bytes` is well-formed UTF-8.
bool IsUtf8(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = bytes[i];
    int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (more < 0 || i + more >= bytes.size() + (more == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= more; ++k) {
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += more + 1;
  }
  return true;
}

/// A name of exactly `length` bytes: ASCII or mostly Japanese (three bytes
/// a character, so that a cut may fall inside one), with ".gif" or without.
std::string NameOfLength(std::size_t length, bool japanese, bool extension) {
  std::size_t stem = length - (extension ? 4 : 0);
  std::string name;
  if (japanese) {
    name.assign(stem % 3, 'x');
    while (name.size() < stem) name += "画";
  } else {
    name.assign(stem, 'a');
  }
  return extension ? name + ".gif" : name;
}

// Names up to the longest a folder takes: NAME.trashinfo may be too long for
// info/, so the trash holds the file under a shorter name, with the whole
// path in its info; a second file of the same name keeps the first.
TEST_F(TrashTest, LongNamesGoToTheTrashWithTheirFullPath) {
  for (std::size_t length = 230; length <= 255; ++length) {
    for (bool japanese : {false, true}) {
      for (bool extension : {true, false}) {
        std::string name = NameOfLength(length, japanese, extension);
        SCOPED_TRACE(std::to_string(length) + (japanese ? " Japanese" : " ASCII") +
                     (extension ? " with extension" : ""));
        ASSERT_EQ(name.size(), length);
        fs::path file = site_.path() / U8(name);
        for (const char* bytes : {"first", "second"}) {
          std::ofstream(file, std::ios::binary) << bytes;
          TrashResult result = MoveToTrash(PathText(file));
          EXPECT_EQ(result.outcome, TrashOutcome::kMoved) << Utf8(fs::path(result.reason));
          EXPECT_EQ(WhyLost(file, bytes), "");
        }
        auto entries = TrashedAs(HomeTrash(), file);
        ASSERT_EQ(entries.size(), 2u);
        std::set<std::string> kept;
        for (const auto& entry : entries) {
          kept.insert(testing::ReadBytes(entry.file));
          std::string trashedName = Utf8(entry.file.filename());
          EXPECT_LE(trashedName.size() + std::string(".trashinfo").size(), 255u) << trashedName;
          EXPECT_TRUE(IsUtf8(trashedName)) << trashedName;
          if (extension) {
            EXPECT_TRUE(trashedName.ends_with(".gif")) << trashedName;
          }
        }
        EXPECT_EQ(kept, (std::set<std::string>{"first", "second"}));
        EXPECT_EQ(TrashFaults(HomeTrash()), "");
        EmptyTrash(HomeTrash());
      }
    }
  }
}

// An entry in files/ that has no info (left by another program) keeps its
// name: the move takes the next one.
TEST_F(TrashTest, NameTakenInFilesIsNotOverwritten) {
  fs::create_directories(HomeTrash() / "files");
  std::ofstream(HomeTrash() / "files" / "a.gif") << "someone else's";
  fs::path file = Make("a.gif");

  EXPECT_EQ(MoveToTrash(PathText(file)).outcome, TrashOutcome::kMoved);

  EXPECT_EQ(testing::ReadBytes(HomeTrash() / "files" / "a.gif"), "someone else's");
  auto entries = TrashedAs(HomeTrash(), file);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].file.filename(), "a.2.gif");
  EXPECT_FALSE(fs::exists(HomeTrash() / "info" / "a.gif.trashinfo"));
}

TEST_F(TrashTest, FolderIsNeverMoved) {
  fs::path empty = site_.path() / "empty";
  fs::create_directory(empty);
  fs::path full = site_.path() / "full.gif";  // a listed name that is a folder now
  Make("inside.gif", full);
  const Text paths[] = {PathText(empty), PathText(full), PathText(full) + u"/",
                        PathText(full) + u"/.", PathText(site_.path())};
  for (const Text& path : paths) {
    SCOPED_TRACE(Utf8(fs::path(path)));
    TrashResult result = MoveToTrash(path);
    EXPECT_EQ(result.outcome, TrashOutcome::kFolder);
    EXPECT_EQ(result.reason, TextFromUtf8("フォルダなので移動しません。"));
    EXPECT_FALSE(result.inTrash);
  }
  EXPECT_TRUE(fs::is_directory(empty));
  EXPECT_EQ(WhyLost(full / "inside.gif", "inside.gif"), "");
  EXPECT_TRUE(fs::exists(full / "inside.gif"));
  EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
}

// Another program swaps a folder and a file under one name while it is
// moved: a folder never stays in the trash unless the message says so, and
// each result says what became of the entry.
TEST_F(TrashTest, NameSwappedWithFolderDuringTheMove) {
  const fs::path path = site_.path() / "a.gif";
  const fs::path folderAside = site_.path() / "folder";
  const fs::path fileAside = site_.path() / "file";
  Make("inside.gif", folderAside);
  std::ofstream(path, std::ios::binary) << "a.gif";
  std::atomic<bool> stop{false};
  std::thread other([&] {
    std::error_code ignored;
    while (!stop) {
      fs::rename(path, fileAside, ignored);
      fs::rename(folderAside, path, ignored);
      fs::rename(path, folderAside, ignored);
      fs::rename(fileAside, path, ignored);
    }
  });
  int folderInTrash = 0;
  int moved = 0;
  for (int i = 0; i < 3000 && moved == 0; ++i) {
    TrashResult result = MoveToTrash(PathText(path));
    switch (result.outcome) {
      case TrashOutcome::kMoved:
        ++moved;
        break;
      case TrashOutcome::kFolder:
        if (result.inTrash) {
          ++folderInTrash;
        } else {
          EXPECT_EQ(result.reason, TextFromUtf8("フォルダなので移動しません。"));
        }
        break;
      case TrashOutcome::kMissing:
        break;
      default:
        ADD_FAILURE() << "unexpected outcome " << static_cast<int>(result.outcome) << ": "
                      << Utf8(fs::path(result.reason));
    }
    if (folderInTrash > 0) break;
  }
  stop = true;
  other.join();
  std::cout << (moved > 0 ? "the file went to the trash"
                          : folderInTrash > 0 ? "the folder went to the trash mid-move"
                                              : "neither went to the trash")
            << "\n";

  int foldersInTrash = 0;
  int filesInTrash = 0;
  for (const auto& entry : TrashedAs(HomeTrash(), path)) {
    (fs::is_directory(fs::symlink_status(entry.file)) ? foldersInTrash : filesInTrash) += 1;
  }
  EXPECT_EQ(foldersInTrash, folderInTrash);
  EXPECT_EQ(filesInTrash, moved);
  EXPECT_EQ(TrashFaults(HomeTrash()), "");
  // The folder, with what is in it, is somewhere we can name.
  int folderFound = 0;
  for (const fs::path& place : {path, folderAside}) {
    if (fs::is_directory(fs::symlink_status(place))) {
      ++folderFound;
      EXPECT_EQ(testing::ReadBytes(place / "inside.gif"), "inside.gif");
    }
  }
  EXPECT_EQ(folderFound + foldersInTrash, 1);
}

TEST_F(TrashTest, LinkToFolderGoesAsTheLink) {
  fs::path folder = site_.path() / "folder";
  Make("inside.gif", folder);
  fs::path link = site_.path() / "link";
  fs::create_directory_symlink(folder, link);

  EXPECT_EQ(MoveToTrash(PathText(link)).outcome, TrashOutcome::kMoved);

  auto entries = TrashedAs(HomeTrash(), link);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(entries[0].file)));
  EXPECT_EQ(WhyLost(folder / "inside.gif", "inside.gif"), "");
}

// A full disk: the info cannot be written or the trash folder not made.
// Every file stays, the message says why, and the trash holds no half
// entry.
TEST_F(TrashTest, FullDiskLeavesEveryFileInPlace) {
  const std::string uid = std::to_string(geteuid());
  struct FullCase {
    const char* what;
    bool homeTrash;        // XDG_DATA_HOME on the full disk too
    bool trashFolderFirst; // the trash folder made before the disk fills
    bool inodesToo;        // no free inode either
  } cases[] = {
      {"volume trash, no trash folder", false, false, false},
      {"volume trash, trash folder there", false, true, false},
      {"volume trash, trash folder there, no inodes", false, true, true},
      {"home trash, no data folder", true, false, false},
      {"home trash, trash folder there", true, true, false},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path disk = site_.path() / "disk";
    ScopedMount mount(disk, testing::DiskImage{"ext4", 8});
    if (!mount.mounted()) GTEST_SKIP() << mount.why();
    std::optional<testing::ScopedEnvironment> data;
    if (c.homeTrash) data.emplace("XDG_DATA_HOME", Utf8(disk / "data"));
    const fs::path trash = c.homeTrash ? disk / "data" / "Trash" : disk / (".Trash-" + uid);
    const fs::path topDir = c.homeTrash ? fs::path() : disk;
    std::vector<fs::path> files;
    for (const char* name : {"a.gif", "日本語.png", "c d.wav"}) files.push_back(Make(name, disk / "site"));
    if (c.trashFolderFirst) {
      ASSERT_EQ(MoveToTrash(PathText(Make("first.gif", disk))).outcome, TrashOutcome::kMoved);
    }
    testing::FillUp(disk, c.inodesToo);

    for (const fs::path& file : files) {
      TrashResult result = MoveToTrash(PathText(file));
      EXPECT_EQ(result.outcome, TrashOutcome::kDiskFull);
      EXPECT_EQ(result.reason,
                TextFromUtf8("元の場所に残っています (ディスクに空きがありません)。"));
      EXPECT_EQ(WhyLost(file, Utf8(file.filename()), trash, topDir), "");
      EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_EQ(TrashFaults(trash), "");
    EXPECT_EQ(testing::ListTrash(trash).size(), c.trashFolderFirst ? 1u : 0u);
    EXPECT_TRUE(testing::ListTrash(HomeTrash()).empty());
  }
}

// Another program renames new files over the names while they go: what the
// rename took is in the trash with its info and reported as moved; nothing
// is half there.
TEST_F(TrashTest, FilesRenamedOverDuringTheMove) {
  constexpr int kFiles = 400;
  std::vector<fs::path> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(site_.path() / ("f" + std::to_string(i) + ".gif"));
    std::ofstream(files.back(), std::ios::binary) << "f" << i << ":0";
  }
  std::atomic<int> current{0};
  std::atomic<bool> stop{false};
  std::thread other([&] {
    for (int round = 1; !stop; ++round) {
      int i = current.load();
      for (int k : {i, i + 1}) {
        if (k >= kFiles) continue;
        fs::path temp = site_.path() / (".new" + std::to_string(k));
        std::ofstream(temp, std::ios::binary) << "f" << k << ":" << round;
        std::error_code ignored;
        fs::rename(temp, files[k], ignored);
      }
    }
  });
  std::vector<TrashResult> results;
  for (int i = 0; i < kFiles; ++i) {
    current = i;
    results.push_back(MoveToTrash(PathText(files[i])));
  }
  stop = true;
  other.join();

  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(Utf8(files[i]));
    EXPECT_EQ(results[i].outcome, TrashOutcome::kMoved) << Utf8(fs::path(results[i].reason));
    EXPECT_TRUE(results[i].reason.empty());
    auto entries = TrashedAs(HomeTrash(), files[i]);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(testing::ReadBytes(entries[0].file).starts_with("f" + std::to_string(i) + ":"));
  }
  EXPECT_EQ(TrashFaults(HomeTrash()), "");
}

// A move killed at a random moment, several times over: no empty or partial
// info, no temporary file that lasts, every file in place or in the trash
// with its info.
class KilledMoveTest : public TrashTest {
 protected:
  void KillRounds(const fs::path& folder, const fs::path& trash, const fs::path& topDir) {
    constexpr int kFiles = 300;
    constexpr int kRounds = 6;
    std::mt19937 random(std::random_device{}());
    int killedMidway = 0;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::vector<fs::path> files;
      for (int i = 0; i < kFiles; ++i) {
        files.push_back(Make("r" + std::to_string(round) + "-" + std::to_string(i) + ".gif", folder));
      }
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (const fs::path& file : files) MoveToTrash(PathText(file));
        _exit(0);
      }
      usleep(std::uniform_int_distribution<int>(1000, 30000)(random));
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      int moved = 0;
      for (const fs::path& file : files) moved += fs::exists(fs::symlink_status(file)) ? 0 : 1;
      if (WIFSIGNALED(status) && moved > 0 && moved < kFiles) ++killedMidway;
      // The next move sweeps what the killed one left.
      fs::path next = Make("after" + std::to_string(round) + ".gif", folder);
      ASSERT_EQ(MoveToTrash(PathText(next)).outcome, TrashOutcome::kMoved);

      EXPECT_EQ(TrashFaults(trash, true), "");
      for (const fs::path& file : files) {
        EXPECT_EQ(WhyLost(file, Utf8(file.filename()), trash, topDir), "");
      }
    }
    std::cout << "killed midway in " << killedMidway << " of " << kRounds << " rounds\n";
  }
};

TEST_F(KilledMoveTest, HomeTrash) { KillRounds(site_.path() / "site", HomeTrash(), {}); }

// As on a file system without O_TMPFILE: the info is written into a
// temporary file beside info/ first.
TEST_F(KilledMoveTest, HomeTrashThroughTemporaryFiles) {
  UseTrashInfoTempFilesForTesting(true);
  KillRounds(site_.path() / "site", HomeTrash(), {});
  UseTrashInfoTempFilesForTesting(false);
}

// vfat, as on a USB stick, has no O_TMPFILE and no hard links.
TEST_F(KilledMoveTest, VfatVolume) {
  fs::path disk = site_.path() / "vfat";
  ScopedMount mount(disk, testing::DiskImage{"vfat", 64});
  if (!mount.mounted()) GTEST_SKIP() << mount.why();
  KillRounds(disk / "site", disk / (".Trash-" + std::to_string(geteuid())), disk);
}

}  // namespace
}  // namespace hlc

int main(int argc, char** argv) {
  // Before anything reaches GLib, which keeps the first home it sees.
  hlc::testing::SetUpTrashTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
