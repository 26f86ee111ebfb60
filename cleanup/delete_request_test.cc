/*
 * Pins the text handed to the shell's delete operation: the full path of each selected entry
 * closed by a NUL, then one more NUL to end the list. Most request tests pass entries to
 * DeleteSelectedFiles with a bin that records instead of deleting, then compare the recorded text
 * whole or cut up again by SplitPathList. The last two tests work on the entries alone, without a
 * bin: one looks the names up in a real temporary folder, the other picks out names that Windows
 * would read as another file.
 */
#include "cleanup/delete_request.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

/// Stands in for the system's bin: a test cannot answer the shell's dialogs.
class RecordingBin : public RecycleBin {
 public:
  void DeleteFiles(const Text& pathList) override { requests.push_back(pathList); }
  std::vector<Text> requests;
};

Text Nul() { return Text(1, u'\0'); }

TEST(DeleteRequestTestPosix, SelectedEntriesGoInListOrderEachClosedByNul) {
  RecordingBin bin;
  DeleteSelectedFiles(T("/site"), {{T("a.gif"), true}, {T("b.png"), false}, {T("c.wav"), true}},
                      bin);

  // Fatal on purpose: with no request recorded, the index on the next line would be out of range.
  ASSERT_EQ(bin.requests.size(), 1u);
  // The first NUL at the end closes c.wav, the second closes the list.
  EXPECT_EQ(bin.requests[0], T("/site/a.gif") + Nul() + T("/site/c.wav") + Nul() + Nul());
}

TEST(DeleteRequestTestPosix, AllSelectedGoInOneRequest) {
  RecordingBin bin;
  std::vector<ListEntry> entries;
  for (const char* name : {"z.gif", "a.gif", "日本 語.gif"}) entries.push_back({T(name), true});

  DeleteSelectedFiles(T("/site"), entries, bin);

  // z.gif stays ahead of a.gif: the list's order is kept, not sorted.
  ASSERT_EQ(bin.requests.size(), 1u);
  EXPECT_EQ(SplitPathList(bin.requests[0]),
            (std::vector<Text>{T("/site/z.gif"), T("/site/a.gif"), T("/site/日本 語.gif")}));
}

TEST(DeleteRequestTest, NoneSelectedStillMakesOneRequestOfOnlyTheClosingNul) {
  RecordingBin bin;
  DeleteSelectedFiles(T("/site"), {{T("a.gif"), false}, {T("b.gif"), false}}, bin);

  ASSERT_EQ(bin.requests.size(), 1u);
  // With zero paths only the list's closing NUL is left. The bin is still called, unlike for an
  // empty list of entries.
  EXPECT_EQ(bin.requests[0], Nul());
  EXPECT_TRUE(SplitPathList(bin.requests[0]).empty());
}

TEST(DeleteRequestTest, NoEntriesMakesNoRequest) {
  RecordingBin bin;
  DeleteSelectedFiles(T("/site"), {}, bin);
  EXPECT_TRUE(bin.requests.empty());
}

TEST(DeleteRequestTestPosix, RootFolderGivesDoubledSeparator) {
  // The separator is added without looking at the folder's end, so "/" and "a.gif" give "//a.gif".
  EXPECT_EQ(BuildPathList(T("/"), {{T("a.gif"), true}}), T("//a.gif") + Nul() + Nul());
}

TEST(DeleteRequestTestPosix, NamesAreTakenAsTheyStand) {
  // No quoting, trimming or normalising: what the list shows is what goes.
  EXPECT_EQ(BuildPathList(T("/s"), {{T(" a b .gif"), true}, {T("\"q\".gif"), true}}),
            T("/s/ a b .gif") + Nul() + T("/s/\"q\".gif") + Nul() + Nul());
}

TEST(DeleteRequestTest, SplitStopsAtTheClosingNul) {
  struct Case {
    Text list;
    std::vector<Text> paths;
  } cases[] = {
      {Text(), {}},
      {Nul(), {}},
      {Nul() + Nul(), {}},
      {T("/a") + Nul() + Nul(), {T("/a")}},
      {T("/a") + Nul() + T("/b") + Nul() + Nul(), {T("/a"), T("/b")}},
      {T("/a") + Nul() + Nul() + T("/after-the-end") + Nul(), {T("/a")}},
      {T("/a"), {T("/a")}},  // a list without its closing NULs still ends
  };
  // The second NUL after "/a" stands where a path would begin, so an empty path ends the list and
  // "/after-the-end" is never reached.
  for (const Case& c : cases) {
    EXPECT_EQ(SplitPathList(c.list), c.paths) << Utf8FromText(c.list);
  }
}

TEST(DeleteRequestTest, SelectedFolderNamesAreTheSelectedEntriesThatAreFoldersNow) {
  TempFolder site;
  site.Write("a.gif", "a");
  site.MakeFolder("was-a-file.png");  // replaced by a folder since it was listed
  site.MakeFolder("unselected.gif");
  site.MakeFolder("写真.jpg");

  const std::vector<Text> folders = SelectedFolderNames(
      site.text(), {{T("a.gif"), true},
                    {T("was-a-file.png"), true},
                    {T("unselected.gif"), false},
                    {T("gone.gif"), true},
                    {T("写真.jpg"), true}});

  // a.gif is still a file, unselected.gif is a folder but not selected, and gone.gif is selected
  // but no longer there.
  EXPECT_EQ(folders, (std::vector<Text>{T("was-a-file.png"), T("写真.jpg")}));
}

TEST(DeleteRequestTest, NamesThatAPathCannotSpellAreTheSelectedOnesOnWindows) {
  // "c.gif " ends in a space but is not selected. In "old.\d.gif" it is the part before the
  // backslash that ends in a dot.
  const std::vector<Text> names = SelectedNamesOfAnotherEntry({{T("a.gif."), true},
                                                               {T("b.gif"), true},
                                                               {T("c.gif "), false},
                                                               {T("old.\\d.gif"), true}});
#if defined(_WIN32)
  EXPECT_EQ(names, (std::vector<Text>{T("a.gif."), T("old.\\d.gif")}));
#else
  EXPECT_TRUE(names.empty());
#endif
  EXPECT_EQ(AnotherEntryNamesMessage({T("a.gif."), T("写真.jpg ")}),
            T("次の名前は「.」か空白で終わるので、Windows では別のファイルを指します。"
              "ごみ箱に移動しません。\n\na.gif.\n写真.jpg "));
}

}  // namespace
}  // namespace hlc
