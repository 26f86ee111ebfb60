// The delete request in the Windows form: what the shell's delete operation
// gets for the chosen entries of C:\site\docs and of a drive root.
#include <gtest/gtest.h>

#include "cleanup/delete_request.h"
#include "cleanup/unreferenced_files.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

class RecordingBin : public RecycleBin {
 public:
  void DeleteFiles(const Text& pathList) override { requests.push_back(pathList); }
  std::vector<Text> requests;
};

Text Nul() { return Text(1, u'\0'); }

TEST(DeleteRequestTestWin32, PathsJoinedWithBackslashEachClosedByNul) {
  RecordingBin bin;
  DeleteSelectedFiles(u"C:\\site\\docs",
                      {{u"a.gif", true}, {u"b.png", false}, {u"日本 語.wav", true}, {u"old.bak", true}},
                      bin);
  ASSERT_EQ(bin.requests.size(), 1u);
  EXPECT_EQ(bin.requests[0], u"C:\\site\\docs\\a.gif" + Nul() + u"C:\\site\\docs\\日本 語.wav" +
                                 Nul() + u"C:\\site\\docs\\old.bak" + Nul() + Nul());
  EXPECT_EQ(SplitPathList(bin.requests[0]),
            (std::vector<Text>{u"C:\\site\\docs\\a.gif", u"C:\\site\\docs\\日本 語.wav",
                               u"C:\\site\\docs\\old.bak"}));
}

TEST(DeleteRequestTestWin32, DriveRootGivesADoubledBackslash) {
  EXPECT_EQ(BuildPathList(u"C:\\", {{u"a.gif", true}}), u"C:\\\\a.gif" + Nul() + Nul());
}

TEST(DeleteRequestTestWin32, EveryPathOfTheRequestNamesTheListedFile) {
  // From the listing to the request: each path is one the system finds.
  testing::TempFolder site;
  for (const char* name : {"index.htm", "orphan.png", "old.bak", "日本.gif"}) site.Write(name, "x");
  std::vector<ListEntry> entries;
  for (const Text& name : ListUnreferencedFiles(ListFolderFiles(site.text(), u"*.*"), {})) {
    entries.push_back({name, true});
  }
  ASSERT_EQ(entries.size(), 3u);
  RecordingBin bin;
  DeleteSelectedFiles(site.text(), entries, bin);
  ASSERT_EQ(bin.requests.size(), 1u);
  std::vector<Text> paths = SplitPathList(bin.requests[0]);
  ASSERT_EQ(paths.size(), 3u);
  for (const Text& path : paths) EXPECT_TRUE(FileIsPresent(path)) << Utf8FromText(path);
}

}  // namespace
}  // namespace hlc
