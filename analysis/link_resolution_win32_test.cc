// Link resolution in the Windows form: the worked examples with
// TargetFolder = C:\site\docs, drive roots, and a real folder judged by the
// system's own attribute query.
#include <gtest/gtest.h>

#include "analysis/link_resolution.h"
#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::CurrentDirectoryGuard;
using testing::TempFolder;

TEST(ResolveLinkPathTestWin32, WorkedExamples) {
  const Text folder = u"C:\\site\\docs";
  struct Case {
    Text target, expected;
  } cases[] = {
      {u"a.gif", u"C:\\site\\docs\\a.gif"},
      {u"sub/a.gif", u"C:\\site\\docs\\sub\\a.gif"},
      {u"./a.gif", u"C:\\site\\docs\\a.gif"},
      {u"././a.gif", u"C:\\site\\docs\\.\\a.gif"},
      {u"../a.gif", u"C:\\site\\a.gif"},
      {u"../../a.gif", u"C:\\a.gif"},
      {u"../../../../a.gif", u"\\a.gif"},
      {u"sub/../a.gif", u"C:\\site\\a.gif"},
      {u"#top", u"#top"},
      {u"./#top", u"#top"},
      {u"#", u"#"},
      {u"page.htm#top", u"C:\\site\\docs\\page.htm"},
      {u"a.exe", u"C:\\site\\docs\\a.exe"},  // what the ".exe+" cut leaves of a.exe+x
      {u"x.EXE+y", u"C:\\site\\docs\\x.EXE+y"},
      {u"dir/", u"C:\\site\\docs\\dir\\"},
      {u"", u"C:\\site\\docs\\"},
      {u"a$b.gif", u"C:\\site\\docs"},
      {u"sub$/a.gif", u"C:\\site\\docs\\sub$"},
      {u"page.shtml", u"C:\\site\\docs\\page.shtml"},
      {u"x.html", u"C:\\site\\docs\\x.html"},
      {u"readme", u"C:\\site\\docs\\readme"},
      {u"img.bak/", u"C:\\site\\docs\\img.bak\\"},
      {u"/img/a.gif", u"C:\\site\\docs\\\\img\\a.gif"},
      {u"a.gif?x=1", u"C:\\site\\docs\\a.gif?x=1"},
      {u"img\\a.gif", u"C:\\site\\docs\\img\\a.gif"},
      {u"..\\up.htm", u"C:\\site\\docs\\..\\up.htm"},  // only "../" climbs by text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLinkPath(folder, c.target), c.expected) << Utf8FromText(c.target);
  }
}

TEST(ResolveLinkPathTestWin32, DriveRootAndHashFolders) {
  EXPECT_EQ(ResolveLinkPath(u"C:\\", u"a.gif"), u"C:\\\\a.gif");
  EXPECT_EQ(ResolveLinkPath(u"C:\\", u"../a.gif"), u"C:\\a.gif");
  EXPECT_EQ(ResolveLinkPath(u"C:\\", u"../../a.gif"), u"\\a.gif");
  EXPECT_EQ(ResolveLinkPath(u"C:\\w#eb\\docs", u"a.gif"), u"C:\\w#eb\\docs");
  EXPECT_EQ(ResolveLinkPath(u"C:\\w#eb\\docs", u"sub/a.gif"), u"C:\\w#eb\\docs\\sub");
  EXPECT_EQ(ResolveLinkPath(u"C:\\w#eb\\docs", u"../../a.gif"), u"C:\\a.gif");
}

TEST(LinkTargetExistsTestWin32, JudgedByTheSystemsFileSystem) {
  TempFolder site;
  for (const char* name : {"docs/a.gif", "docs/css/site.css", "docs/img/a.gif", "up.htm",
                           "docs/x.EXE", "docs/日本語.html"}) {
    site.Write(name, "x");
  }
  site.MakeFolder("docs/dir");
  const Text docs = site.Join("docs");
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(docs);  // the folder under investigation is current
  struct Case {
    Text target;
    bool exists;
  } cases[] = {
      {u"a.gif", true},
      {u"A.GIF", true},  // names do not differ by case here
      {u"css\\site.css", true},
      {u"css/site.css", true},
      {u"/img/a.gif", true},  // the doubled backslash is one to the system
      {u"..\\up.htm", true},  // the system climbs where the text did not
      {u"../up.htm", true},
      {u"日本語.html", true},
      {u"x.EXE+y", false},
      {u"x.exe+y", true},  // cut to x.exe, which names x.EXE
      {u"dir", true},
      {u"dir\\", true},
      {u"", true},
      {u"a.gif?x=1", false},  // the folder test of a name no file can have
      {u"http://example.com/a.gif", false},
      {u"missing.gif", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkTargetExists(docs, u"", c.target), c.exists) << Utf8FromText(c.target);
  }
}

TEST(LinkTargetExistsTestWin32, ClimbingPastTheDriveEndsAtTheCurrentDrivesRoot) {
  TempFolder site;
  site.MakeFolder("docs");
  const Text docs = site.Join("docs");
  CurrentDirectoryGuard guard;
  ChangeCurrentDirectory(docs);
  Text climbs;
  for (int i = 0; i < 30; ++i) climbs += u"../";
  EXPECT_EQ(ResolveLinkPath(docs, climbs), u"\\");
  EXPECT_TRUE(LinkTargetExists(docs, u"", climbs));  // "\" is the root of C:
  EXPECT_TRUE(LinkTargetExists(docs, u"", climbs + u"windows/"));
  EXPECT_FALSE(LinkTargetExists(docs, u"", climbs + u"no such folder/"));
  EXPECT_TRUE(LinkTargetExists(u"C:\\", u"", u"windows/"));  // C:\\windows\ is C:\windows
}

}  // namespace
}  // namespace hlc
