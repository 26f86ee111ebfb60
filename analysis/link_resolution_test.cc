/*
 * Checks link resolution at three levels: the path text alone, the verdict on real files in a
 * temporary folder, and the anchor lookup of PageAnchors. The path tables touch no disk. The
 * anchor tests take a plain search for the whole name="..." pattern as the reference and require
 * both forms of Contains to give the same answer.
 */
#include "analysis/link_resolution.h"

#include "analysis/attribute_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

TEST(ResolveLinkPathTestPosix, Table) {
  const Text folder = u"/site/docs";
  struct Case {
    Text target, expected;
  } cases[] = {
      {u"a.gif", u"/site/docs/a.gif"},
      {u"sub/a.gif", u"/site/docs/sub/a.gif"},
      {u"./a.gif", u"/site/docs/a.gif"},
      {u"././a.gif", u"/site/docs/./a.gif"},  // only the first "./" goes
      {u"../a.gif", u"/site/a.gif"},
      {u"../../a.gif", u"/a.gif"},
      {u"../../../../a.gif", u"/a.gif"},
      {u"sub/../a.gif", u"/site/a.gif"},      // what precedes "../" is dropped
      {u"#top", u"#top"},
      {u"./#top", u"#top"},
      {u"#", u"#"},
      {u"page.htm#top", u"/site/docs/page.htm"},
      {u"x.EXE+y", u"/site/docs/x.EXE+y"},
      {u"dir/", u"/site/docs/dir/"},
      {u"", u"/site/docs/"},
      {u"a$b.gif", u"/site/docs"},
      {u"sub$/a.gif", u"/site/docs/sub$"},
      {u"/img/a.gif", u"/site/docs//img/a.gif"},
      {u"a.gif?x=1", u"/site/docs/a.gif?x=1"},
      {u"img\\a.gif", u"/site/docs/img/a.gif"},  // backslashes become the separator
      {u"..\\up.htm", u"/site/docs/../up.htm"},   // "..\" does not climb
      {u"http://example.com/a.gif", u"/site/docs/http://example.com/a.gif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLinkPath(folder, c.target), c.expected) << Utf8FromText(c.target);
  }
}

// With "/" as the folder, joining adds a second separator, while one climb empties the base and
// leaves just one. A "#" in the folder's path costs the last component, unless the climbs have
// already removed the part that holds it, as in the last line.
TEST(ResolveLinkPathTestPosix, RootAndHashFolders) {
  EXPECT_EQ(ResolveLinkPath(u"/", u"a.gif"), u"//a.gif");
  EXPECT_EQ(ResolveLinkPath(u"/", u"../a.gif"), u"/a.gif");
  EXPECT_EQ(ResolveLinkPath(u"/w#eb/docs", u"a.gif"), u"/w#eb/docs");
  EXPECT_EQ(ResolveLinkPath(u"/w#eb/docs", u"sub/a.gif"), u"/w#eb/docs/sub");
  EXPECT_EQ(ResolveLinkPath(u"/w#eb/docs", u"../../a.gif"), u"/a.gif");
}

// The first two climbs use up /site/docs and the other 99,998 work on an empty base. Only the
// result is compared; no time limit is set.
TEST(ResolveLinkPathTest, ManyClimbsAreLinear) {
  Text target;
  for (int i = 0; i < 100000; ++i) target += u"../";
  target += u"a.gif";
  EXPECT_EQ(ResolveLinkPath(ToSystemSeparators(u"/site/docs"), target),
            ToSystemSeparators(u"/a.gif"));
}

class LinkTargetExistsTest : public ::testing::Test {
 protected:
  // a.gif stands both in docs and one level above, so "../a.gif" has something to find. readme and
  // page.shtml are real files, which shows that their false verdicts come from the choice of test
  // and not from absence.
  void SetUp() override {
    for (const char* name : {"docs/a.gif", "docs/x.html", "docs/page.shtml", "docs/readme",
                             "docs/a.exe", "docs/x.EXE", "docs/page.htm", "a.gif"}) {
      site_.Write(name, "x");
    }
    site_.MakeFolder("docs/dir");
    site_.MakeFolder("docs/img.bak");
    folder_ = site_.Join("docs");
  }
  // The default page holds the anchor "top", so a test passes its own page text only when the
  // markup matters.
  bool Exists(TextView target, TextView page = u"<a name=\"top\">") {
    return LinkTargetExists(folder_, page, target);
  }
  TempFolder site_;
  Text folder_;
};

// The five characters are taken from the resolved path. "page.shtml" ends in "shtml", without a
// dot, and gets the folder test, while "img.bak/" ends in ".bak/" and gets the file test. The
// empty target resolves to a path ending in "docs/", so it is looked for as a folder. In
// "page.htm#nowhere" the anchor is cut off and never looked up.
TEST_F(LinkTargetExistsTest, DecidedByTheLastFiveCharacters) {
  struct Case {
    Text target;
    bool exists;
  } cases[] = {
      {u"a.gif", true},
      {u"./a.gif", true},
      {u"././a.gif", true},
      {u"../a.gif", true},
      {u"sub/../a.gif", true},   // judged in the parent folder
      {u"x.html", true},
      {u"page.shtml", false},    // folder test for a long extension
      {u"readme", false},        // and for no extension
      {u"dir/", true},
      {u"dir", true},
      {u"img.bak/", false},      // file test for a folder with a dot near the end
      {u"", true},               // the folder itself
      {u"a.exe+x", true},
      {u"x.EXE+y", false},       // only the lower-case ".exe+" is cut
      {u"page.htm#nowhere", true},
      {u"a.gif?x=1", false},     // folder test
      {u"a$b.gif", true},        // the folder that holds it
      {u"missing.gif", false},
      {u"/a.gif", true},         // relative to the folder, doubled separator
      {u"http://example.com/a.gif", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Exists(c.target), c.exists) << Utf8FromText(c.target);
}

TEST_F(LinkTargetExistsTest, QueryPartIsNotCutPosix) {
  site_.Write("docs/a.gif?x=1", "x");  // no such name on Windows
  EXPECT_FALSE(Exists(u"a.gif?x=1"));  // the folder test, though the file exists
}

TEST_F(LinkTargetExistsTest, AnchorsAreLookedUpInThePageTextExactly) {
  EXPECT_TRUE(Exists(u"#top"));
  EXPECT_TRUE(Exists(u"./#top"));
  EXPECT_FALSE(Exists(u"#top", u"<a NAME=\"top\">"));
  EXPECT_FALSE(Exists(u"#top", u"<a name='top'>"));
  EXPECT_FALSE(Exists(u"#top", u"<a id=\"top\">"));
  EXPECT_FALSE(Exists(u"#Top"));
  // An empty anchor searches for name="" with nothing between the quotes, so the default page's
  // name="top" does not satisfy it.
  EXPECT_FALSE(Exists(u"#"));
  EXPECT_TRUE(Exists(u"#", u"<a name=\"\">"));
}

// A "..\" that the text rules leave in the path climbs as Windows climbs:
// by the path's text, whatever the level before it is (not there, or a
// link to a folder elsewhere).
TEST(LinkTargetExistsTestPosix, BackslashClimbsByTextAsOnWindows) {
  TempFolder site;
  site.Write("docs/a.gif", "x");
  site.MakeFolder("docs/folder");
  site.Write("elsewhere/b.gif", "x");
  site.MakeFolder("elsewhere/deep");
  // The link makes the two ways of climbing differ: following it and then going up would reach
  // elsewhere, which holds b.gif, while climbing by text returns to docs, which holds a.gif. That
  // is why a.gif must be found and b.gif must not.
  std::filesystem::create_symlink(site.path() / "elsewhere" / "deep", site.path() / "docs" / "sub");
  const Text folder = site.Join("docs");
  EXPECT_TRUE(LinkTargetExists(folder, u"", u"nope\\..\\a.gif"));
  EXPECT_TRUE(LinkTargetExists(folder, u"", u"sub\\..\\a.gif"));
  EXPECT_FALSE(LinkTargetExists(folder, u"", u"sub\\..\\b.gif"));
  EXPECT_TRUE(LinkTargetExists(folder, u"", u"sub\\..\\folder"));  // the folder test
}

TEST(PageAnchorsTest, AgreesWithThePlainSearch) {
  // The page nests one name=" inside another, has an empty name and a doubled quote, and ends in a
  // value that is never closed. So "y" and "name=" are both found, but "open" is not.
  const Text page = u"a name=\"x\" name=\"name=\"y\" name=\"\" name=\"q\"\" name=\"open";
  const AttributeIndex index(page);
  const PageAnchors anchors(index);
  const std::vector<Text> anchorsAsked = {u"x",    u"y",    u"name=",       u"",
                                          u"q",    u"q\"",  u"open",        u"x\" name=\"",
                                          u"nope", u"name=\"y", Text(300, u'a')};
  for (const Text& anchor : anchorsAsked) {
    const Text pattern = u"name=\"" + anchor + u"\"";
    const bool found = TextPosition(pattern, page) > 0;
    // The object built from the index and the static form that takes the index directly are held
    // to the same reference.
    EXPECT_EQ(anchors.Contains(anchor), found) << Utf8FromText(anchor);
    EXPECT_EQ(PageAnchors::Contains(index, anchor), found) << Utf8FromText(anchor);
  }
}

TEST(PageAnchorsTest, LongNamesAndNamesFollowedByQuotedText) {
  const Text longName(300, u'n');
  // The name "d" occurs three times with different text after it. Looking only at the first
  // occurrence would miss d"b, which matches at the second.
  const Text page = u"name=\"" + longName + u"\" name=\"d\"a\" name=\"d\"b\" x\" name=\"d\"";
  const AttributeIndex index(page);
  const PageAnchors anchors(index);
  // One unit more or less than the 300 must fail, since both quotes belong to the pattern. The
  // last anchor's text does stand in the page before a closing quote, but not directly after
  // name=", so it must fail as well.
  for (const Text& anchor : {longName, longName + u"n", longName.substr(1), Text(u"d"),
                            Text(u"d\"a"), Text(u"d\"b"), Text(u"d\"b\" x"), Text(u"d\"c"),
                            Text(u"d\""), Text(u"a\" name=\"d")}) {
    const Text pattern = u"name=\"" + anchor + u"\"";
    const bool found = TextPosition(pattern, page) > 0;
    EXPECT_EQ(anchors.Contains(anchor), found) << Utf8FromText(anchor);
    EXPECT_EQ(PageAnchors::Contains(index, anchor), found) << Utf8FromText(anchor);
  }
}

}  // namespace
}  // namespace hlc
