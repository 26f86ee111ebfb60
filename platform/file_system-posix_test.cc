// File-system cases that only POSIX has.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

// What is not a regular file is never read, and says so; a file over the
// limit is refused by its size, before a byte of it is read (the sparse
// file costs no disk).
TEST(ReadWholeFileTestPosix, ReadsRegularFilesOfBoundedSizeOnly) {
  testing::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.css").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir.path() / "zero.htm").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.htm", (dir.path() / "dangling.htm").c_str()), 0);
  ASSERT_EQ(::symlink("loop.htm", (dir.path() / "loop.htm").c_str()), 0);
  {
    const int fd = ::open((dir.path() / "huge.htm").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadFileBytes) + 1), 0);
    ::close(fd);
    const int at = ::open((dir.path() / "large.htm").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(at, 0);
    ASSERT_EQ(::ftruncate(at, 1 << 20), 0);
    ::close(at);
  }
  const struct {
    const char* name;
    const char16_t* reason;
  } cases[] = {
      {"pipe.css", u"通常のファイルではありません (デバイス・名前付きパイプ・ソケット)"},
      {"zero.htm", u"通常のファイルではありません (デバイス・名前付きパイプ・ソケット)"},
      {"huge.htm", u"128 MB を超えているため読み込みません"},
      {"dangling.htm", u"見つかりません"},
      {"loop.htm", u"シンボリックリンクが循環しているか、深すぎます"},
      {"absent.htm", u"見つかりません"},
  };
  for (const auto& c : cases) {
    const Text path = dir.Join(c.name);
    try {
      ReadWholeFile(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.message(), u"ファイル " + AbsolutePath(path) + u" は開けません。 " +
                                 Text(c.reason) + u" ")
          << c.name;
    }
  }
  EXPECT_EQ(ReadWholeFile(dir.Join("large.htm")).size(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace hlc

namespace hlc {
namespace {

TEST(SameFileNameTestPosix, LetterCaseCounts) {
  EXPECT_TRUE(SameFileName(u"/site/docs", u"/site/docs"));
  EXPECT_FALSE(SameFileName(u"/site/Docs", u"/site/docs"));
}

}  // namespace
}  // namespace hlc
