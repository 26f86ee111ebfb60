/*
 * Feeds hand-written mount tables to DrivesFromMountInfo and checks which mount points come back,
 * in what order and with what text. The fixture builds a small machine in a temporary folder, Line
 * writes one table row, and Drives hands the table over together with the fixture's own device,
 * label and sysfs folders. The last two tests call ListDrives and DriveRootOf on the machine that
 * runs them, so they check only properties that do not depend on what is mounted there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "test_support/temp_folder.h"

namespace hlc {

// Not in platform/drives.h, so declared here; if the parameter types drift from the definition,
// this still compiles and fails at link time.
std::vector<DriveEntry> DrivesFromMountInfo(std::string_view mountInfo,
                                            const std::string& deviceFolder,
                                            const std::string& labelFolder,
                                            const std::string& blockClassFolder);

namespace {

using testing::T;
using testing::TempFolder;

// A machine in a temporary folder: mount points, /dev/disk/by-label links
// and the block devices' sysfs folders.
class MountTableTest : public ::testing::Test {
 protected:
  // The mnt folders must really exist, because a mount point that is no folder is left out of the
  // list.
  MountTableTest() {
    folder_.MakeFolder("dev");
    folder_.MakeFolder("by-label");
    folder_.MakeFolder("sys");
    for (const char* point : {"data", "usb", "nas", "cd", "snap/core", "tmp", "ro-bind",
                              "rw-bind", "my disk"}) {
      folder_.MakeFolder(std::string("mnt/") + point);
    }
    // Only sdb1 sits on a removable disk. sr0 says "0" as well and is still expected as kCdRom, so
    // that kind cannot rest on this flag.
    AddDevice("vda1", false);
    AddDevice("sdb1", true);
    AddDevice("sr0", false);
    AddDevice("loop3", false);
  }

  void AddDevice(const std::string& name, bool removable) {
    folder_.Write("dev/" + name, "");
    // A partition's sysfs folder sits inside its disk's folder, which says
    // whether the disk is removable.
    folder_.Write("sys/devices/disk-" + name + "/removable", removable ? "1\n" : "0\n");
    folder_.MakeFolder("sys/devices/disk-" + name + "/" + name);
    // The flag lies one level above the link's target, in disk-sdb1 for sdb1. Going up from
    // sys/sdb1 by the text alone would end in sys, which has no such file.
    std::filesystem::create_directory_symlink(
        folder_.path() / "sys/devices" / ("disk-" + name) / name,
        folder_.path() / "sys" / name);
  }

  // The label is the link's name in udev's escaped form, with a blank as \x20. Call it before
  // Drives; a second link of the same name throws.
  void AddLabel(const std::string& escapedLabel, const std::string& device) {
    std::filesystem::create_symlink(folder_.path() / "dev" / device,
                                    folder_.path() / "by-label" / escapedLabel);
  }

  std::string Dev(const std::string& name) const { return (folder_.path() / "dev" / name).string(); }
  std::string Mnt(const std::string& name) const { return (folder_.path() / "mnt" / name).string(); }

  std::vector<DriveEntry> Drives(const std::string& mountInfo) const {
    // Only the device folder ends in "/", so Dev("vda1") is exactly this argument followed by the
    // name.
    return DrivesFromMountInfo(mountInfo, (folder_.path() / "dev").string() + "/",
                               (folder_.path() / "by-label").string(),
                               (folder_.path() / "sys").string());
  }

  TempFolder folder_;
};

// One row in the layout of /proc/self/mountinfo. Nothing is escaped here: a blank in the mount
// point must come in as \040, or the fields after it would shift.
std::string Line(int id, const std::string& root, const std::string& point,
                 const std::string& options, const std::string& type,
                 const std::string& source) {
  return std::to_string(id) + " 1 8:1 " + root + " " + point + " " + options +
         " shared:1 - " + type + " " + source + " rw\n";
}

// Eleven rows go in and seven drives come out: /proc, tmp, snap/core and ro-bind are dropped. The
// rest are expected by mount point, not in table order, so cd precedes data.
TEST_F(MountTableTest, ListsRootAndVolumesWithRealFiles) {
  AddLabel("DATA", "vda1");
  AddLabel("My\\x20Stick", "sdb1");
  // Rows 9 and 10 both bind a subfolder of vda1, and only the writable one stays. Being read-only
  // is not enough to drop a row, since cd is "ro" too and is listed.
  std::string table =
      Line(1, "/", "/", "rw", "ext4", Dev("vda1")) +
      Line(2, "/", "/proc", "rw", "proc", "proc") +
      Line(3, "/", Mnt("tmp"), "rw", "tmpfs", "tmpfs") +
      Line(4, "/", Mnt("data"), "rw", "ext4", Dev("vda1")) +
      Line(5, "/", Mnt("usb"), "rw", "vfat", Dev("sdb1")) +
      Line(6, "/", Mnt("nas"), "rw", "nfs4", "server:/export/site") +
      Line(7, "/", Mnt("cd"), "ro", "iso9660", Dev("sr0")) +
      Line(8, "/", Mnt("snap/core"), "ro", "squashfs", Dev("loop3")) +
      Line(9, "/sandbox/part", Mnt("ro-bind"), "ro,nosuid", "ext4", Dev("vda1")) +
      Line(10, "/home", Mnt("rw-bind"), "rw", "ext4", Dev("vda1")) +
      Line(11, "/", Mnt("my\\040disk"), "rw", "ext4", Dev("vda1"));
  auto drives = Drives(table);

  struct Expected {
    std::string root;
    std::string display;
    DriveKind kind;
  };
  // A label belongs to the device, so DATA shows on all four mounts of vda1. The network drive
  // shows its source without brackets, and cd, whose device has no label link, shows its path
  // alone.
  std::vector<Expected> expected = {
      {"/", "/ [DATA]", DriveKind::kFixed},
      {Mnt("cd"), Mnt("cd"), DriveKind::kCdRom},
      {Mnt("data"), Mnt("data") + " [DATA]", DriveKind::kFixed},
      {Mnt("my disk"), Mnt("my disk") + " [DATA]", DriveKind::kFixed},
      {Mnt("nas"), Mnt("nas") + " server:/export/site", DriveKind::kNetwork},
      {Mnt("rw-bind"), Mnt("rw-bind") + " [DATA]", DriveKind::kFixed},
      {Mnt("usb"), Mnt("usb") + " [My Stick]", DriveKind::kRemovable},
  };
  // Must stop the test on a mismatch, as the loop indexes both lists by the same number.
  ASSERT_EQ(drives.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drives[i].root, T(expected[i].root)) << i;
    EXPECT_EQ(drives[i].displayText, T(expected[i].display)) << i;
    EXPECT_EQ(drives[i].kind, expected[i].kind) << expected[i].root;
  }
}

TEST_F(MountTableTest, RootIsListedEvenOnAPseudoFileSystem) {
  auto drives = Drives(Line(1, "/", "/", "rw", "overlay", "overlay") +
                       Line(2, "/", Mnt("data"), "rw", "ext4", Dev("vda1")));
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].root, u"/");
  EXPECT_EQ(drives[0].displayText, u"/");
  EXPECT_EQ(drives[1].root, T(Mnt("data")));
}

TEST_F(MountTableTest, RootIsListedWithoutAMountTable) {
  auto drives = Drives("");
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].root, u"/");
}

// The last row for a mount point decides, even when it is of a kind that is not listed: ext4 under
// tmpfs leaves only "/", while tmpfs under cifs gives one entry with the share.
TEST_F(MountTableTest, LaterMountHidesEarlierOneOnTheSamePoint) {
  auto hidden = Drives(Line(1, "/", "/", "rw", "ext4", Dev("vda1")) +
                       Line(2, "/", Mnt("data"), "rw", "ext4", Dev("vda1")) +
                       Line(3, "/", Mnt("data"), "rw", "tmpfs", "tmpfs"));
  EXPECT_EQ(hidden.size(), 1u);
  auto replaced = Drives(Line(1, "/", "/", "rw", "ext4", Dev("vda1")) +
                         Line(2, "/", Mnt("data"), "rw", "tmpfs", "tmpfs") +
                         Line(3, "/", Mnt("data"), "rw", "cifs", "//nas/share"));
  ASSERT_EQ(replaced.size(), 2u);
  EXPECT_EQ(replaced[1].displayText, T(Mnt("data") + " //nas/share"));
}

TEST_F(MountTableTest, MountPointThatIsNoFolderIsLeftOut) {
  folder_.Write("hosts", "");  // containers bind single files such as /etc/hosts
  auto drives = Drives(Line(1, "/", "/", "rw", "ext4", Dev("vda1")) +
                       Line(2, "/", (folder_.path() / "hosts").string(), "rw", "ext4",
                            Dev("vda1")) +
                       Line(3, "/", Mnt("gone"), "rw", "ext4", Dev("vda1")));
  EXPECT_EQ(drives.size(), 1u);
}

TEST(DrivesTest, ThisMachineStartsWithRootAndListsFolders) {
  auto drives = ListDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0].root, u"/");
  for (const auto& drive : drives) {
    EXPECT_TRUE(std::filesystem::is_directory(Utf8FromText(drive.root)))
        << Utf8FromText(drive.root);
    EXPECT_EQ(drive.displayText.compare(0, drive.root.size(), drive.root), 0);
    // rfind from position 0 tests the beginning only: "/proc/fs" gives 0, "/mnt/proc" gives npos.
    EXPECT_NE(Utf8FromText(drive.root).rfind("/proc", 0), 0u);
    EXPECT_NE(Utf8FromText(drive.root).rfind("/sys", 0), 0u);
  }
}

TEST(DrivesTest, DriveRootOfIsTheLongestListedMountPointAbove) {
  EXPECT_EQ(DriveRootOf(u"/"), u"/");
  TempFolder folder;
  Text root = DriveRootOf(folder.text());
  EXPECT_EQ(folder.text().compare(0, root.size(), root), 0);
  for (const auto& drive : ListDrives()) {
    EXPECT_EQ(DriveRootOf(drive.root), drive.root);
    // "/" already ends in a separator, so it takes "x" where "/mnt" takes "/x".
    Text inside = drive.root == u"/" ? drive.root + u"x" : drive.root + u"/x";
    // Not an equality, because another volume may be mounted at that very path and then gives the
    // longer root.
    EXPECT_EQ(DriveRootOf(inside).size() >= drive.root.size(), true);
    // A folder whose name only begins like the mount point is not inside it.
    if (drive.root != u"/") {
      EXPECT_NE(DriveRootOf(drive.root + u"x"), drive.root);
    }
  }
}

}  // namespace
}  // namespace hlc
