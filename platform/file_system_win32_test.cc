// The file system on Windows: the attribute-query rules, the file-open
// message, the current directory and the path spelling, on real folders.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/wide_text.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::CurrentDirectoryGuard;
using testing::TempFolder;

// The system's own text for `code`, trimmed: what the message must carry.
Text SystemText(DWORD code) {
  wchar_t buffer[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, buffer, 512, nullptr);
  return TrimSystemMessage(TextFromWide(buffer, length));
}

Text OpenFailure(const Text& path) {
  try {
    ReadWholeFile(path);
  } catch (const PlatformError& e) {
    return e.message();
  }
  return u"(opened)";
}

class FileSystemWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.gif", "GIF");
    dir_.Write("日本.gif", "GIF");
    dir_.MakeFolder("sub");
    dir_.MakeFolder("日本");
  }
  TempFolder dir_;
};

TEST_F(FileSystemWin32Test, PresenceByTheAttributeQueryWin32) {
  struct Case {
    Text path;
    bool file, folder;
  } cases[] = {
      {dir_.Join("a.gif"), true, false},
      {dir_.Join("日本.gif"), true, false},
      {dir_.Join("sub"), false, true},
      {dir_.Join("sub") + u"\\", false, true},  // a trailing backslash is fine
      {dir_.Join("sub") + u"/", false, true},
      {dir_.Join("日本"), false, true},
      {dir_.text() + u"\\\\a.gif", true, false},  // a doubled separator
      {dir_.text() + u"\\.\\a.gif", true, false},
      {dir_.text() + u"/a.gif", true, false},
      {dir_.Join("missing.gif"), false, false},      // ERROR_FILE_NOT_FOUND
      {dir_.Join("nosub\\a.gif"), false, false},     // ERROR_PATH_NOT_FOUND
      {dir_.Join("a?.gif"), false, false},           // ERROR_INVALID_NAME
      {dir_.Join("a*.gif"), false, false},
      {dir_.Join("a|b.gif"), false, false},
      {dir_.Join("a.gif?x=1"), false, false},
      {dir_.Join("http://example.com/a.gif"), false, false},
      {Text(u"C:\\"), false, true},  // a drive root
      {Text(u"\\"), false, true},    // the root of the current drive
      {dir_.Join("a.gif") + Text(1, u'\0') + u"x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileIsPresent(c.path), c.file) << Utf8FromText(c.path);
    EXPECT_EQ(FolderIsPresent(c.path), c.folder) << Utf8FromText(c.path);
    EXPECT_EQ(EntryIsPresent(c.path), c.file || c.folder) << Utf8FromText(c.path);
  }
}

TEST_F(FileSystemWin32Test, OtherFailuresFollowTheirRuleWin32) {
  // Paths the attribute query cannot answer for reasons other than "not
  // found": the folder and entry tests take them as there, except for a bad
  // network path; the file test asks the directory search, which finds
  // nothing here.
  const Text paths[] = {u"\\\\nosuchserver.invalid\\share\\a.gif",
                        u"\\\\nosuchserver.invalid\\share\\"};
  for (const Text& path : paths) {
    ASSERT_EQ(GetFileAttributesW(WideChars(path)), INVALID_FILE_ATTRIBUTES);
    DWORD code = GetLastError();
    bool notFound = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                    code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH;
    EXPECT_EQ(FolderIsPresent(path), !notFound) << Utf8FromText(path) << " error " << code;
    EXPECT_FALSE(FileIsPresent(path)) << Utf8FromText(path) << " error " << code;
    EXPECT_EQ(EntryIsPresent(path), !notFound) << Utf8FromText(path) << " error " << code;
  }
}

TEST_F(FileSystemWin32Test, FileOpenMessageWin32) {
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(dir_.text());
  struct Case {
    Text path, shownPath;
    DWORD code;
  } cases[] = {
      {u"missing.htm", dir_.Join("missing.htm"), ERROR_FILE_NOT_FOUND},
      {u".\\sub\\..\\x\\\\missing.htm", dir_.Join("x\\missing.htm"), ERROR_PATH_NOT_FOUND},
      {u"./sub/../missing.htm", dir_.Join("missing.htm"), ERROR_FILE_NOT_FOUND},
      {dir_.Join("日本\\無い.htm"), dir_.Join("日本\\無い.htm"), ERROR_FILE_NOT_FOUND},
      {u"sub", dir_.Join("sub"), ERROR_ACCESS_DENIED},  // a folder is not a file
      {u"a?.htm", dir_.Join("a?.htm"), ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenFailure(c.path),
              u"ファイル " + c.shownPath + u" は開けません。 " + SystemText(c.code) + u" ")
        << Utf8FromText(c.path);
  }
  // The reason is the system's text, not a code: it is never empty and
  // different errors read differently.
  EXPECT_FALSE(SystemText(ERROR_FILE_NOT_FOUND).empty());
  EXPECT_NE(SystemText(ERROR_FILE_NOT_FOUND), SystemText(ERROR_ACCESS_DENIED));
}

TEST_F(FileSystemWin32Test, ReadingSharesWithReadersButNotWithWritersWin32) {
  dir_.Write("page.htm", "<html>");
  const Text path = dir_.Join("page.htm");

  HANDLE reader = CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadWholeFile(path), "<html>");
  CloseHandle(reader);

  // Another program that has the page open for writing keeps it from us.
  HANDLE writer = CreateFileW(WideChars(path), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenFailure(path), u"ファイル " + path + u" は開けません。 " +
                                   SystemText(ERROR_SHARING_VIOLATION) + u" ");
  CloseHandle(writer);
  EXPECT_EQ(ReadWholeFile(path), "<html>");
}

TEST_F(FileSystemWin32Test, FileOverTheLimitIsRefusedByItsSizeAndLeavesNoHandleWin32) {
  // A sparse file of a terabyte: more than any memory here, nothing on disk.
  const Text path = dir_.Join("huge.htm");
  HANDLE file = CreateFileW(WideChars(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = LONGLONG{1} << 40;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);

  EXPECT_EQ(OpenFailure(path), u"ファイル " + path + u" は開けません。 128 MB を超えているため読み込みません ");
  // The handle went: the file opens for this process alone and can go.
  HANDLE alone = CreateFileW(WideChars(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE) << GetLastError();
  if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);
  EXPECT_TRUE(DeleteFileW(WideChars(path))) << GetLastError();
}

// A device is opened, as any name is, but never read.
TEST_F(FileSystemWin32Test, DeviceIsNotReadWin32) {
  const Text device = u"\\\\.\\NUL";
  EXPECT_EQ(OpenFailure(device), u"ファイル " + AbsolutePath(device) +
                                     u" は開けません。 通常のファイルではありません (デバイス・パイプなど) ");
}

TEST_F(FileSystemWin32Test, AbsolutePathIsTheSystemsFullPathWin32) {
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(dir_.text());
  EXPECT_EQ(AbsolutePath(u"C:\\site\\docs\\..\\a\\.\\b\\\\c.htm"), u"C:\\site\\a\\b\\c.htm");
  EXPECT_EQ(AbsolutePath(u"C:/site/docs/"), u"C:\\site\\docs\\");
  EXPECT_EQ(AbsolutePath(u"x\\y.htm"), dir_.Join("x\\y.htm"));
  EXPECT_EQ(AbsolutePath(u"\\a.gif"), u"C:\\a.gif");  // the current drive's root
  EXPECT_EQ(AbsolutePath(u"..\\..\\..\\..\\..\\..\\..\\..\\a.gif"), u"C:\\a.gif");
}

TEST_F(FileSystemWin32Test, CurrentDirectoryInTheSystemsFormWin32) {
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(dir_.Join("日本"));
  EXPECT_EQ(CurrentDirectory(), dir_.Join("日本"));
  ChangeCurrentDirectory(dir_.Join("sub") + u"\\");
  EXPECT_EQ(CurrentDirectory(), dir_.Join("sub"));  // no trailing backslash
  ChangeCurrentDirectory(u"..");
  EXPECT_EQ(CurrentDirectory(), dir_.text());
  ChangeCurrentDirectory(u"C:\\");
  EXPECT_EQ(CurrentDirectory(), u"C:\\");  // but at a drive root
}

TEST_F(FileSystemWin32Test, FailedChangeIsAnIoErrorWithTheSystemsNumberWin32) {
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(dir_.text());
  // A drive letter that no drive has.
  DWORD drives = GetLogicalDrives();
  char16_t unused = 0;
  for (char16_t letter = u'Z'; letter >= u'D' && unused == 0; --letter) {
    if ((drives & (1u << (letter - u'A'))) == 0) unused = letter;
  }
  ASSERT_NE(unused, 0);
  const Text noDrive = Text(1, unused) + u":\\";
  const Text paths[] = {dir_.Join("missing"), dir_.Join("a.gif"), noDrive};
  for (const Text& path : paths) {
    ASSERT_FALSE(SetCurrentDirectoryW(WideChars(path)));
    const DWORD code = GetLastError();
    try {
      ChangeCurrentDirectory(path);
      ADD_FAILURE() << "no failure for " << Utf8FromText(path);
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.message(), IoError(static_cast<int>(code)).message()) << Utf8FromText(path);
      EXPECT_NE(code, 0u);
    }
    EXPECT_EQ(CurrentDirectory(), dir_.text()) << "the directory stays";
  }
}

TEST(SeparatorTestWin32, BackslashAndSlash) {
  EXPECT_EQ(PathSeparator(), u'\\');
  EXPECT_EQ(ToSystemSeparators(u"a/b\\c/"), u"a\\b\\c\\");
}

}  // namespace
}  // namespace hlc

namespace hlc {
namespace {

TEST(SameFileNameTestWin32, LetterCaseDoesNotCount) {
  EXPECT_TRUE(SameFileName(u"C:\\Site\\Docs", u"c:\\site\\DOCS"));
  EXPECT_FALSE(SameFileName(u"C:\\site\\docs", u"C:\\site\\doc"));
}

}  // namespace
}  // namespace hlc
