// The drive list on Windows: lettered drives in order, shown in lower case
// with their volume labels.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/wide_text.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

TEST(DrivesTestWin32, LetteredDrivesInOrderInLowerCase) {
  std::vector<DriveEntry> drives = ListDrives();
  ASSERT_FALSE(drives.empty());
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const DriveEntry& drive = drives[i];
    // Asserted, since the next checks index into the root.
    ASSERT_EQ(drive.root.size(), 3u) << Utf8FromText(drive.root);
    EXPECT_TRUE(drive.root[0] >= u'a' && drive.root[0] <= u'z') << Utf8FromText(drive.root);
    EXPECT_EQ(drive.root.substr(1), u":\\");
    EXPECT_EQ(drive.displayText.substr(0, 2), drive.root.substr(0, 2));
    EXPECT_EQ(LowerCaseText(drive.displayText), drive.displayText);
    // Strictly less, so a letter listed twice fails as well as one out of order.
    if (i > 0) EXPECT_LT(drives[i - 1].root, drive.root);
  }
}

// Needs a fixed drive C: whose volume information can be read. The label is asked of the system
// again and lower-cased as ListDrives does it; a drive without a label shows "c: []".
TEST(DrivesTestWin32, FixedDriveShowsItsLabelInBrackets) {
  std::vector<DriveEntry> drives = ListDrives();
  auto c = std::find_if(drives.begin(), drives.end(),
                        [](const DriveEntry& d) { return d.root == u"c:\\"; });
  ASSERT_NE(c, drives.end());
  EXPECT_EQ(c->kind, DriveKind::kFixed);
  wchar_t label[MAX_PATH + 1] = {};
  ASSERT_TRUE(GetVolumeInformationW(L"C:\\", label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                    nullptr, 0));
  EXPECT_EQ(c->displayText, u"c: [" + LowerCaseText(TextFromWide(label)) + u"]");
}

TEST(DrivesTestWin32, DriveRootOfAPath) {
  testing::CurrentDirectoryGuard guard;
  // "\site\docs" and "docs" below name no drive and resolve against the current folder, so it has
  // to be on C: first.
  ChangeCurrentDirectory(u"C:\\");
  EXPECT_EQ(DriveRootOf(u"C:\\site\\docs"), u"c:\\");
  EXPECT_EQ(DriveRootOf(u"c:\\"), u"c:\\");
  EXPECT_EQ(DriveRootOf(u"D:/x"), u"d:\\");
  EXPECT_EQ(DriveRootOf(u"\\site\\docs"), u"c:\\");  // the current drive
  EXPECT_EQ(DriveRootOf(u"docs"), u"c:\\");
  // The backslashes after server and share are at 8 and 14, so the first 15 characters are the
  // root, closing backslash included.
  EXPECT_EQ(DriveRootOf(u"\\\\server\\share\\docs\\a.htm"), u"\\\\server\\share\\");
}

}  // namespace
}  // namespace hlc
