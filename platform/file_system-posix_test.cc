// File-system cases that only POSIX has.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

TEST(ReadWholeFileTestPosix, NamedPipeReadsAsEmptyInsteadOfHanging) {
  testing::TempFolder dir;
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.css").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(dir.Join("pipe.css")), "");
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
