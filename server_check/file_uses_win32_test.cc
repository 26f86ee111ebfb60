// The uses of selected files by the names that Windows gives them besides
// their own: the short 8.3 alias.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/wide_text.h"
#include "server_check/server_check.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;

// The 8.3 alias of `path`'s last level, or "" when the volume keeps none.
Text ShortNameOf(const Text& path) {
  Text shortPath(MAX_PATH, u'\0');
  DWORD length = GetShortPathNameW(WideChars(path), WideChars(shortPath),
                                   static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return {};
  shortPath.resize(length);
  Text name = shortPath.substr(shortPath.rfind(u'\\') + 1);
  return name == path.substr(path.rfind(u'\\') + 1) ? Text() : name;
}

TEST(FileUsesTestWin32, ALinkByTheShortAliasUsesTheFile) {
  testing::TempFolder site;
  site.Write("longname_picture.gif", "x");
  site.MakeFolder("photographs");
  site.Write("photographs/holiday_picture.jpg", "x");
  const Text fileAlias = ShortNameOf(site.Join("longname_picture.gif"));
  const Text folderAlias = ShortNameOf(site.Join("photographs"));
  if (fileAlias.empty() || folderAlias.empty()) GTEST_SKIP() << "no 8.3 aliases on this volume";
  site.Write("index.html", "<img src=\"" + Utf8FromText(fileAlias) + "\">\n<img src=\"" +
                               Utf8FromText(folderAlias) + "/holiday_picture.jpg\">\n");
  const std::vector<FileUse> uses =
      FindFileUses(site.text(), {u"index.html"},
                   {u"longname_picture.gif", u"photographs/holiday_picture.jpg"});
  EXPECT_EQ(uses, (std::vector<FileUse>{{u"longname_picture.gif", u"index.html", 1},
                                        {u"photographs/holiday_picture.jpg", u"index.html", 2}}));
}

}  // namespace
}  // namespace hlc
