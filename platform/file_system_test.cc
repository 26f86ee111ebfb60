/*
 * Checks presence tests, whole-file reading, message trimming and path spelling against real
 * files, folders and symbolic links made in a TempFolder. Most expectations pin the POSIX rules,
 * where paths are reduced by their text before the system sees them. The current directory belongs
 * to the whole process, so a test that changes it declares a CurrentDirectoryGuard first. Failures
 * are checked through the message of the PlatformError they throw.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

TEST(PresenceTestPosix, FilesFoldersAndLinks) {
  TempFolder dir;
  dir.Write("a.gif", "GIF");
  dir.MakeFolder("sub");
  // A relative link target is resolved from the folder that holds the link, so these links work
  // whatever the current directory is.
  std::filesystem::create_symlink("a.gif", dir.path() / "link.gif");
  std::filesystem::create_symlink("nowhere", dir.path() / "dangling.gif");
  std::filesystem::create_symlink("sub", dir.path() / "linkdir");

  EXPECT_TRUE(FileIsPresent(dir.Join("a.gif")));
  EXPECT_TRUE(FileIsPresent(dir.Join("link.gif")));
  EXPECT_FALSE(FileIsPresent(dir.Join("dangling.gif")));
  EXPECT_FALSE(FileIsPresent(dir.Join("sub")));
  EXPECT_FALSE(FileIsPresent(dir.Join("missing.gif")));
  EXPECT_FALSE(FileIsPresent(dir.Join("a.gif/x")));  // ENOTDIR
  EXPECT_FALSE(FileIsPresent(Text()));

  EXPECT_TRUE(FolderIsPresent(dir.Join("sub")));
  EXPECT_TRUE(FolderIsPresent(dir.Join("sub/")));  // a trailing separator is fine
  EXPECT_TRUE(FolderIsPresent(dir.Join("linkdir")));
  EXPECT_FALSE(FolderIsPresent(dir.Join("a.gif")));
  EXPECT_FALSE(FolderIsPresent(dir.Join("nope")));

  // Any entry, the link itself: one that leads nowhere is there.
  for (const char* name : {"a.gif", "sub", "link.gif", "dangling.gif", "linkdir"}) {
    EXPECT_TRUE(EntryIsPresent(dir.Join(name))) << name;
  }
  EXPECT_FALSE(EntryIsPresent(dir.Join("missing.gif")));
  EXPECT_FALSE(EntryIsPresent(dir.Join("a.gif/x")));
  EXPECT_FALSE(EntryIsPresent(Text()));
}

TEST(PresenceTestPosix, BackslashIsASeparator) {
  TempFolder dir;
  dir.Write("css/site.css", "x");
  // A backslash is an ordinary byte to a POSIX kernel: untranslated, this path would ask for one
  // entry with backslashes in its name and find nothing.
  EXPECT_TRUE(FileIsPresent(dir.text() + u"\\css\\site.css"));
  EXPECT_TRUE(FolderIsPresent(dir.text() + u"\\css\\"));
}

// "." and ".." levels go by the path's text, as Windows takes them: a ".."
// climbs back over the level before it, whether that level is missing, a
// file, or a symbolic link to a folder elsewhere; "..." is a name.
TEST(PresenceTestPosix, DotLevelsGoByTheText) {
  TempFolder dir;
  testing::CurrentDirectoryGuard guard;
  dir.Write("a.gif", "GIF");
  dir.MakeFolder("sub");
  dir.Write("elsewhere/b.gif", "GIF");
  dir.MakeFolder("elsewhere/deep");
  // The link tells the two readings apart. The kernel would take "link/.." to "elsewhere", which
  // holds b.gif and no a.gif; by the text it is the folder that holds the link, with a.gif and no
  // b.gif.
  std::filesystem::create_symlink(dir.path() / "elsewhere" / "deep", dir.path() / "link");
  struct Case {
    const char* path;  // under the folder, or relative to "sub"
    bool file, folder;
  } cases[] = {
      {"nope/../a.gif", true, false},
      {"nope\\..\\a.gif", true, false},
      {"link/../a.gif", true, false},
      {"link/../b.gif", false, false},  // not where the link's own ".." leads
      {"sub/./../a.gif", true, false},
      {"a.gif/.", true, false},
      {"a.gif/..", false, true},
      {"nope/..", false, true},
      {"link/../sub/", false, true},
      {"nope/../nope/", false, false},
      {"sub/.../a.gif", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileIsPresent(dir.Join(c.path)), c.file) << c.path;
    EXPECT_EQ(FolderIsPresent(dir.Join(c.path)), c.folder) << c.path;
  }
  // Reading reduces the path the same way, here to "a.gif". Left to the kernel it would fail, as
  // "elsewhere" has no "nope".
  EXPECT_EQ(ReadWholeFile(dir.Join("link/../nope/../a.gif")), "GIF");

  // A relative path keeps the levels that climb above it.
  ChangeCurrentDirectory(dir.Join("sub"));
  EXPECT_TRUE(FileIsPresent(u"../nope/../a.gif"));
  // "nope" cancels the first ".." and the second must survive, giving "../a.gif"; if it were
  // dropped, the lookup would be for "sub/a.gif", which is not there.
  EXPECT_TRUE(FileIsPresent(u"nope/../../a.gif"));
  // The levels cancel out to nothing, which has to mean the current directory and not the empty
  // path, which is never present.
  EXPECT_TRUE(FolderIsPresent(u"nope/.."));
  EXPECT_FALSE(FileIsPresent(u"nope/../a.gif"));
}

TEST(PresenceTestPosix, InvalidNamesAreNotPresent) {
  TempFolder dir;
  EXPECT_FALSE(FileIsPresent(dir.text() + u"/" + Text(1, u'\xD800') + u".gif"));
  // A lone surrogate has no UTF-8 form, so it cannot spell a name. The folder and entry tests
  // answer true for failures they do not know, so bad and overlong names must be told apart from
  // those.
  EXPECT_FALSE(FolderIsPresent(dir.text() + u"/" + Text(1, u'\xD800')));
  EXPECT_FALSE(FileIsPresent(dir.text() + u"/" + Text(5000, u'a') + u".gif"));  // ENAMETOOLONG
  EXPECT_FALSE(FolderIsPresent(dir.text() + u"/" + Text(5000, u'a')));
  EXPECT_FALSE(EntryIsPresent(dir.text() + u"/" + Text(1, u'\xD800')));
  EXPECT_FALSE(EntryIsPresent(dir.text() + u"/" + Text(5000, u'a')));
}

TEST(PresenceTestPosix, OtherFailuresFollowTheirRule) {
  TempFolder dir;
  // A link that loops fails with ELOOP: the folder test takes it as there,
  // the file test asks for the entry itself, which is there and no folder.
  std::filesystem::create_symlink("loop", dir.path() / "loop");
  EXPECT_TRUE(FolderIsPresent(dir.Join("loop")));
  // True here does not promise a readable file, since opening a looping link fails.
  EXPECT_TRUE(FileIsPresent(dir.Join("loop")));
}

TEST(ReadWholeFileTest, ReadsAllBytes) {
  TempFolder dir;
  std::string bytes(200000, 'x');
  // A NUL inside the data shows that the length comes from the file and not from a terminator.
  bytes[100] = '\0';
  dir.Write("big.htm", bytes);
  EXPECT_EQ(ReadWholeFile(dir.Join("big.htm")), bytes);
}

TEST(ReadWholeFileTest, FailureCarriesTheAbsolutePathAndReason) {
  TempFolder dir;
  testing::CurrentDirectoryGuard guard;
  // The relative paths below are made absolute against this folder, which is what shownPath
  // expects.
  ChangeCurrentDirectory(dir.text());
  dir.MakeFolder("sub");
  struct Case {
    Text path, shownPath;
  } cases[] = {
      {u"missing.htm", dir.Join("missing.htm")},
      {u"./sub/../x//missing.htm", dir.Join("x/missing.htm")},
      {u"sub", dir.Join("sub")},  // a folder is not a file
  };
  for (const Case& c : cases) {
    try {
      ReadWholeFile(c.path);
      ADD_FAILURE() << "no failure for " << Utf8FromText(c.path);
    } catch (const PlatformError& e) {
      const Text& message = e.message();
      const Text head = u"ファイル " + c.shownPath + u" は開けません。 ";
      EXPECT_EQ(message.substr(0, head.size()), head) << e.what();
      EXPECT_EQ(message.back(), u' ') << e.what();
      // This must stop the test: with an empty reason, the character looked at next would be the
      // blank that ends the head.
      ASSERT_GT(message.size(), head.size() + 1) << "the reason is empty: " << e.what();
      const char16_t last = message[message.size() - 2];
      EXPECT_NE(last, u'.') << e.what();
      // Rejects blanks and control characters alike, as all of them up to U+0020 compare lower or
      // equal. The reason's wording is left open; only its trimmed shape is checked.
      EXPECT_GT(last, u' ') << e.what();
    }
  }
}

TEST(TrimSystemMessageTest, TrailingBlanksControlsAndFullStops) {
  EXPECT_EQ(TrimSystemMessage(u"No such file or directory.\r\n"), u"No such file or directory");
  // Stops and blanks alternate, so trimming each kind once would not reach "x".
  EXPECT_EQ(TrimSystemMessage(u"x. . \t"), u"x");
  EXPECT_EQ(TrimSystemMessage(u"..."), u"");
}

TEST(PathNamesAnotherEntryTest, ALevelEndingInADotOrABlankOnWindows) {
  const struct {
    TextView relative;
    // Compared on Windows only; elsewhere every row must give false.
    bool onWindows;
  } cases[] = {
      {u"a.gif", false},           {u"a.gif.", true},   {u"a.gif ", true},
      {u"a.gif..", true},          {u"old.\\a.gif", true}, {u"old /a.gif", true},
      {u"img\\.hidden.gif", false}, {u".gif", false},    {u"a b.gif", false},
  };
  for (const auto& c : cases) {
#if defined(_WIN32)
    EXPECT_EQ(PathNamesAnotherEntry(c.relative), c.onWindows) << Utf8FromText(Text(c.relative));
#else
    EXPECT_FALSE(PathNamesAnotherEntry(c.relative)) << Utf8FromText(Text(c.relative));
#endif
  }
}

TEST(AbsolutePathTestPosix, ResolvesByTextAlone) {
  // "." and the empty level go, and ".." removes "b", leaving "/a/c/d"; none of these folders has
  // to exist.
  EXPECT_EQ(AbsolutePath(u"/a/./b/../c//d"), u"/a/c/d");
  EXPECT_EQ(AbsolutePath(u"/../.."), u"/");
  EXPECT_EQ(AbsolutePath(u"\\a\\b"), u"/a/b");
  // A trailing separator is kept, not trimmed.
  EXPECT_EQ(AbsolutePath(u"/site/docs/"), u"/site/docs/");
}

TEST(CurrentDirectoryTestPosix, FollowsChangesAndReportsIoErrors) {
  TempFolder dir;
  testing::CurrentDirectoryGuard guard;
  dir.MakeFolder("日本");
  ChangeCurrentDirectory(dir.Join("日本"));
  EXPECT_EQ(CurrentDirectory(), dir.Join("日本"));
  // Leaves a known directory for the failing change below, and covers the root, where the
  // separator stays.
  ChangeCurrentDirectory(u"/");
  EXPECT_EQ(CurrentDirectory(), u"/");
  try {
    ChangeCurrentDirectory(dir.Join("missing"));
    FAIL();
  } catch (const PlatformError& e) {
    // 2 is ENOENT; the message carries the error number and not the path.
    EXPECT_EQ(e.message(), u"I/O エラー 2");
  }
  EXPECT_EQ(CurrentDirectory(), u"/");
}

TEST(SeparatorTestPosix, SlashAndBackslash) {
  EXPECT_EQ(PathSeparator(), u'/');
  EXPECT_EQ(ToSystemSeparators(u"a\\b/c"), u"a/b/c");
}

}  // namespace
}  // namespace hlc
