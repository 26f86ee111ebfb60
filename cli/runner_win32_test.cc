// The runner on Windows: a folder given in the system's spelling, and a page
// that another program holds open for writing.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>

#include "cli/report.h"
#include "cli/runner.h"
#include "cli/runner_test_support.h"
#include "platform/wide_text.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::CurrentDirectoryGuard;
using hlc::testing::TempFolder;

using testing::Result;
using testing::RunCli;

TEST(RunnerTestWin32, FolderWithSlashesAndTrailingBackslashIsTakenAsTheSystemSpellsIt) {
  TempFolder site;
  site.Write("日本/index.htm", "<img src=\"logo.gif\">");
  site.Write("日本/logo.gif", "x");
  Text given = site.text() + u"/日本\\";
  Result r = RunCli({u"--json", given});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Back in the system's form: backslashes, no trailing one.
  EXPECT_NE(r.out.find("\"targetFolder\": " + JsonString(site.Join("日本")) + ",\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"pages\": [\"index.htm\"]"), std::string::npos) << r.out;
}

TEST(RunnerTestWin32, PageHeldOpenForWritingIsAFailure) {
  TempFolder site;
  site.Write("a.htm", "<img src=\"logo.gif\">");
  site.Write("b.htm", "x");
  site.Write("logo.gif", "x");
  HANDLE editor = CreateFileW(WideChars(site.Join("b.htm")), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  Result r = RunCli({u"--json", site.text()});
  CloseHandle(editor);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("\"linkTargets\": [\"logo.gif\"]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"error\": \"ファイル "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace hlc::cli
