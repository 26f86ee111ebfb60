#include "platform/trash.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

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
  }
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

TEST_F(TrashTest, UnwritableHomeTrashLeavesFileInPlace) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::path file = Make("a.gif");
  fs::create_directories(HomeTrash() / "files");
  fs::create_directories(HomeTrash() / "info");
  fs::permissions(HomeTrash() / "info", fs::perms::owner_read | fs::perms::owner_exec);

  TrashResult result = MoveToTrash(PathText(file));

  fs::permissions(HomeTrash() / "info", fs::perms::owner_all);
  EXPECT_EQ(result.outcome, TrashOutcome::kNoTrash);
  EXPECT_EQ(WhyLost(file, "a.gif"), "");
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

}  // namespace
}  // namespace hlc

int main(int argc, char** argv) {
  // Before anything reaches GLib, which keeps the first home it sees.
  hlc::testing::SetUpTrashTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
