/*
 * Runs the folder listing functions against a real temporary folder and compares the names they
 * return with hand-written lists or with each other. The fixture fills a folder with plain, hidden
 * and near-miss names, and its tests add links or more hidden entries where they need them.
 * Expected lists are written in listing order, so a comparison checks the sorting along with the
 * matching. The last two tests stand apart from the fixture: one needs a folder with a single odd
 * name, the other sorts names without touching the disk.
 */
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support/special_files.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

std::vector<Text> Names(std::initializer_list<const char16_t*> names) {
  return std::vector<Text>(names.begin(), names.end());
}

// GoogleTest builds a new fixture object for each test, so entries that one test adds do not reach
// the next. The folders "sub.htm" and ".git" are there to be left out of file lists although masks
// could match their names.
class FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"index.htm", "B.html", "a.gif", "old.htm_", "news.shtml",
                             "index.htm.bak", "README", ".hidden.htm", "c.mw", "c.mwx"}) {
      dir_.Write(name, "x");
    }
    dir_.MakeFolder("sub.htm");
    dir_.MakeFolder(".git");
    dir_.MakeFolder("Images");
  }
  TempFolder dir_;
};

// "?" may match nothing at the end of a name, so "index.htm" is taken as well as "B.html".
// "index.htm.bak" has too much after ".htm", and "news.shtml" has no ".htm" in it.
TEST_F(FolderListingTest, PagesMask) {
  EXPECT_EQ(ListFolderFiles(dir_.text(), u"*.htm?"), Names({u"B.html", u"index.htm", u"old.htm_"}));
}

TEST_F(FolderListingTest, EveryFileButHiddenOnesAndFolders) {
  EXPECT_EQ(ListFolderFiles(dir_.text(), u"*.*"),
            Names({u"a.gif", u"B.html", u"c.mw", u"c.mwx", u"index.htm", u"index.htm.bak",
                   u"news.shtml", u"old.htm_", u"README"}));
}

// The mask splits into "*.mw*", "", "c.*" and "". The two patterns that are not empty each take
// both files, giving four entries, and the one sort over them all puts the duplicates side by
// side.
TEST_F(FolderListingTest, OnePerMatchingPatternAndEmptyPatterns) {
  EXPECT_EQ(ListFolderFiles(dir_.text(), u"*.mw*;;c.*;"),
            Names({u"c.mw", u"c.mw", u"c.mwx", u"c.mwx"}));
  EXPECT_TRUE(ListFolderFiles(dir_.text(), u"").empty());
  EXPECT_TRUE(ListFolderFiles(dir_.text(), u";").empty());
}

TEST_F(FolderListingTest, LinksArePlainFilesUnlessTheyNameAFolderPosix) {
  // The target does not exist, so only the link itself can be examined; it still counts as a file.
  std::filesystem::create_symlink("nowhere", dir_.path() / "dangling.htm");
  std::filesystem::create_symlink("Images", dir_.path() / "linked.htm");
  EXPECT_EQ(ListFolderFiles(dir_.text(), u"*.htm"),
            Names({u"dangling.htm", u"index.htm"}));
}

TEST_F(FolderListingTest, SubFolders) {
  EXPECT_EQ(ListSubFolders(dir_.text()), Names({u"Images", u"sub.htm"}));
}

TEST_F(FolderListingTest, NamesUnsortedAreTheFilesAndTheSubFolders) {
  FolderNames names = ListFolderNames(dir_.text());
  // ListFolderNames promises no order, so both lists are sorted before they are compared.
  SortNamesForListing(names.files);
  SortNamesForListing(names.folders);
  EXPECT_EQ(names.files, ListFolderFiles(dir_.text(), u"*"));
  EXPECT_EQ(names.folders, ListSubFolders(dir_.text()));
}

// One reading gives the lists each mask gives and the hidden files that
// they leave out, the sub-folders, and the hidden sub-folders by name
// (".git", hidden the system's way).
TEST_F(FolderListingTest, ContentsAreTheListsOfOneReading) {
  dir_.Write(".notes.txt", "x");
  // The Windows listing goes by attributes, not by a leading dot, so these names are hidden
  // explicitly.
  for (const char* name : {".git", ".hidden.htm", ".notes.txt"}) {
    testing::HideFile(dir_.path() / name);
  }
  const FolderContents contents = ListFolderContents(dir_.text(), {u"*.htm?", u"*.*"});
  // An ASSERT, since the lines below index the list.
  ASSERT_EQ(contents.files.size(), 2u);
  EXPECT_EQ(contents.files[0], ListFolderFiles(dir_.text(), u"*.htm?"));
  EXPECT_EQ(contents.files[1], ListFolderFiles(dir_.text(), u"*.*"));
  ASSERT_EQ(contents.hiddenFiles.size(), 2u);
  EXPECT_EQ(contents.hiddenFiles[0], Names({u".hidden.htm"}));
  EXPECT_EQ(contents.hiddenFiles[1], Names({u".hidden.htm", u".notes.txt"}));
  EXPECT_EQ(contents.folders, ListSubFolders(dir_.text()));
  EXPECT_EQ(contents.hiddenFolderNames.size(), 1u);
  EXPECT_EQ(contents.hiddenFolderNames, Names({u".git"}));
  EXPECT_THROW(ListFolderContents(dir_.Join("nope"), {u"*"}), PlatformError);
}

// The hidden sub-folders come in the listing's order; hidden files are no
// folders, and a folder inside a hidden one is no concern of its parent's.
TEST_F(FolderListingTest, HiddenFolderNamesAreSortedAndFoldersOnly) {
  dir_.MakeFolder(".Old");
  dir_.MakeFolder(".cache/.inner");
  for (const char* name : {".git", ".Old", ".cache"}) testing::HideFile(dir_.path() / name);
  const FolderContents contents = ListFolderContents(dir_.text(), {u"*"});
  // By code units ".Old" would come first, as "O" is below "c" and "g"; ignoring case puts it
  // last.
  EXPECT_EQ(contents.hiddenFolderNames, Names({u".cache", u".git", u".Old"}));
  EXPECT_EQ(contents.hiddenFolderNames.size(), 3u);
  EXPECT_EQ(contents.folders, Names({u"Images", u"sub.htm"}));
  EXPECT_EQ(ListFolderContents(dir_.Join(".cache"), {u"*"}).hiddenFolderNames,
            Names({u".inner"}));
}

TEST_F(FolderListingTest, TwoSpellingsOfAFolderResolveAlike) {
  const Text resolved = ResolvedPath(dir_.Join("Images"));
  EXPECT_FALSE(resolved.empty());
  EXPECT_EQ(ResolvedPath(dir_.Join("sub.htm/../Images")), resolved);
  EXPECT_NE(ResolvedPath(dir_.Join("sub.htm")), resolved);
  // An unreachable path gives an empty result here, where the listing functions throw.
  EXPECT_EQ(ResolvedPath(dir_.Join("nope")), u"");
  const Text file = ResolvedPath(dir_.Join("a.gif"));
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(ResolvedPath(dir_.Join("Images/../a.gif")), file);
  EXPECT_NE(file, resolved);
}

TEST_F(FolderListingTest, MissingFolderIsAnIoError) {
  EXPECT_THROW(ListFolderFiles(dir_.Join("nope"), u"*.*"), PlatformError);
  EXPECT_THROW(ListSubFolders(dir_.Join("nope")), PlatformError);
  EXPECT_THROW(ListFolderNames(dir_.Join("nope")), PlatformError);
}

TEST(FolderListingNamesTestPosix, NamesThatAreNotUtf8AreKept) {
  TempFolder dir;
  dir.Write("caf\xE9.gif", "x");  // Latin-1 on disk
  std::vector<Text> names = ListFolderFiles(dir.text(), u"*.gif");
  ASSERT_EQ(names.size(), 1u);
  // The byte 0xE9 is not valid UTF-8 before ".", so it is kept as 0xDC00 + 0xE9 = 0xDCE9, a lone
  // surrogate that valid UTF-8 never yields.
  EXPECT_EQ(names[0], Text(u"caf") + char16_t(0xDCE9) + u".gif");
}

// "b.gif" goes in ahead of "B.gif" and comes out after it: a stable sort that merely ignored case
// would keep the input order, so the tie must be broken by code units.
TEST(SortNamesForListingTest, CaseDoesNotCountButOrderIsFixed) {
  std::vector<Text> names = Names({u"b.gif", u"B.gif", u"a.gif", u"C.gif", u"A.gif"});
  SortNamesForListing(names);
  EXPECT_EQ(names, Names({u"A.gif", u"a.gif", u"B.gif", u"b.gif", u"C.gif"}));
}

}  // namespace
}  // namespace hlc
