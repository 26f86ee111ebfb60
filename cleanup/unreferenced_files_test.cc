/*
 * Checks on plain lists of names, with no folder read, which files count as pages and which ones a
 * link text keeps off the list.
 */
#include "cleanup/unreferenced_files.h"

#include <gtest/gtest.h>

namespace hlc {
namespace {

using Rows = std::vector<Text>;

TEST(IsPageNameTest, OnlyHtmAndHtmlInAnyCase) {
  for (const Text name : {u"index.htm", u"INDEX.HTM", u"Top.Html"}) EXPECT_TRUE(IsPageName(name));
  for (const Text name : {u"old.htm_", u"news.shtml", u"index.htm.bak", u"README", u"a.gif"}) {
    EXPECT_FALSE(IsPageName(name)) << Utf8FromText(name);
  }
}

TEST(ListUnreferencedFilesTest, OnlyBareNamesThatEqualExactlyKeepAFileOff) {
  const Rows files = {u"a.gif", u"INDEX.HTM", u"logo.gif", u"old.htm_", u"README", u"x.png"};
  const Rows links = {u"./logo.gif", u"Logo.GIF", u"logo.gif?v=2", u"images/a.gif", u"x.png"};
  // Only x.png is kept off by a link; INDEX.HTM goes as a page. "images/a.gif" does not count for
  // a.gif.
  EXPECT_EQ(ListUnreferencedFiles(files, links),
            (Rows{u"a.gif", u"logo.gif", u"old.htm_", u"README"}));
}

TEST(ListUnreferencedFilesTest, NoLinksListsEveryFileButPagesInOrderWithDuplicates) {
  // Each b.gif is judged by itself, so both stay.
  EXPECT_EQ(ListUnreferencedFiles({u"b.gif", u"a.htm", u"b.gif", u"a.gif"}, {}),
            (Rows{u"b.gif", u"b.gif", u"a.gif"}));
  EXPECT_TRUE(ListUnreferencedFiles({}, {u"a.gif"}).empty());
}

}  // namespace
}  // namespace hlc
