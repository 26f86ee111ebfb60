// The server check over the pages of a site's tree: each link resolved from
// its own page's folder, "/" at the site's top or at its address path, and
// only what leaves the top reported as leaving the site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "server_check/server_check.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using hlc::testing::T;
using hlc::testing::TempFolder;

std::vector<std::string> Rows(const std::vector<ServerWarning>& warnings) {
  std::vector<std::string> rows;
  for (const ServerWarning& w : warnings) {
    rows.push_back(Utf8FromText(w.page) + ":" + std::to_string(w.line) + " " +
                   std::to_string(static_cast<int>(w.kind)) + " " + Utf8FromText(w.target) +
                   " | " + Utf8FromText(w.detail));
  }
  return rows;
}

// A site of four folders with links between them: down, up with "../",
// from the top with "/", and out of the site.
class SiteTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Write("index.html",
                "<html><body><a name=\"here\"></a>\n"
                "<a href=\"about/index.html\">about</a>\n"
                "<img src=\"/img/logo.gif\">\n"
                "<img src=\"event/2015/june/resource/z.jpg\">\n"
                "<img src=\"img/Missing.gif\">\n"
                "</body></html>\n");
    site_.Write("about/index.html",
                "<html><head><link rel=\"stylesheet\" href=\"../css/site.css\"></head><body>\n"
                "<img src=\"../img/logo.gif\">\n"
                "<img src=\"../../outside.gif\">\n"
                "<img src=\"/img/none.gif\">\n"
                "<a href=\"../index.html#here\">top</a> <a href=\"/index.html#gone\">top</a>\n"
                "</body></html>\n");
    site_.Write("event/2015/june/index.html",
                "<img src=\"resource/x.jpg\">\n"
                "<img src=\"../../../img/y.gif\">\n"
                "<img src=\"/shop/img/y.gif\">\n");
    site_.Write("css/site.css", "body { background: url(../img/bg.gif) }\n");
    site_.Write("img/logo.gif", "GIF");
    site_.Write("img/y.gif", "GIF");
    site_.Write("img/bg.gif", "GIF");
    site_.Write("img/unused.gif", "GIF");
    site_.Write("event/2015/june/resource/x.jpg", "JPG");
    site_.Write("event/2015/june/resource/z.jpg", "JPG");
  }
  const std::vector<Text> pages_{u"index.html", u"about/index.html",
                                 u"event/2015/june/index.html"};
  TempFolder site_;
};

TEST_F(SiteTreeTest, EachLinkFromItsOwnPagesFolder) {
  EXPECT_EQ(Rows(CheckForServer(site_.text(), pages_, 2, {site_.text()})),
            (std::vector<std::string>{
                "index.html:5 1 img/Missing.gif | img/Missing.gif がありません",
                "about/index.html:3 2 ../../outside.gif | サイトの外を指しています",
                "about/index.html:4 1 /img/none.gif | /img/none.gif がありません",
                "about/index.html:5 3 /index.html#gone | /index.html に id・name が \"gone\" "
                "のものがありません",
                "css/site.css:1 4 ../img/bg.gif | 通常のリンク調査はスタイルシートのこの url() を読みません",
                "event/2015/june/index.html:3 1 /shop/img/y.gif | /shop/img/y.gif がありません",
            }));
}

TEST_F(SiteTreeTest, AtAnAddressPathOnlyThatPathLeadsIntoTheTop) {
  EXPECT_EQ(Rows(CheckForServer(site_.text(), {u"event/2015/june/index.html", u"index.html"}, 1,
                                {site_.text(), u"/shop/"})),
            (std::vector<std::string>{
                "index.html:3 2 /img/logo.gif | サイトの外を指しています",
                "index.html:5 1 img/Missing.gif | img/Missing.gif がありません",
            }));
}

// One folder checked at its place in the site: its pages named as in the
// folder, a style sheet above it by the way there.
TEST_F(SiteTreeTest, OneFolderAtItsPlaceUnderTheTop) {
  const Text about = site_.Join("about");
  EXPECT_EQ(Rows(CheckForServer(about, {u"index.html"}, 1, {site_.text()})),
            (std::vector<std::string>{
                "index.html:3 2 ../../outside.gif | サイトの外を指しています",
                "index.html:4 1 /img/none.gif | /img/none.gif がありません",
                "index.html:5 3 /index.html#gone | /index.html に id・name が \"gone\" "
                "のものがありません",
                "../css/site.css:1 4 ../img/bg.gif | 通常のリンク調査はスタイルシートのこの url() を読みません",
            }));
  // Without a top, the folder is its own site, as it always was.
  EXPECT_EQ(Rows(CheckForServer(about, {u"index.html"}, 1)),
            (std::vector<std::string>{
                "index.html:1 2 ../css/site.css | 調べるフォルダより上を指しています",
                "index.html:2 2 ../img/logo.gif | 調べるフォルダより上を指しています",
                "index.html:3 2 ../../outside.gif | 調べるフォルダより上を指しています",
                "index.html:4 1 /img/none.gif | /img/none.gif がありません",
                "index.html:5 2 ../index.html#here | 調べるフォルダより上を指しています",
                "index.html:5 3 /index.html#gone | /index.html に id・name が \"gone\" "
                "のものがありません",
            }));
}

TEST_F(SiteTreeTest, AFolderOutsideTheTopIsRefused) {
  TempFolder other;
  EXPECT_THROW(CheckForServer(other.text(), {}, 1, {site_.text()}), PlatformError);
}

TEST_F(SiteTreeTest, FileUsesByPathsUnderTheTop) {
  const std::vector<FileUse> uses =
      FindFileUses(site_.text(), pages_,
                   {u"img/logo.gif", u"img/y.gif", u"img/bg.gif", u"img/unused.gif",
                    u"event/2015/june/resource/z.jpg", u"event/2015/june/resource/x.jpg"},
                   3);
  EXPECT_EQ(uses, (std::vector<FileUse>{
                      {u"img/logo.gif", u"index.html", 3},
                      {u"event/2015/june/resource/z.jpg", u"index.html", 4},
                      {u"img/logo.gif", u"about/index.html", 2},
                      {u"img/bg.gif", u"css/site.css", 1},
                      {u"event/2015/june/resource/x.jpg", u"event/2015/june/index.html", 1},
                      {u"img/y.gif", u"event/2015/june/index.html", 2},
                      // "/shop/img/y.gif" names nothing here: it may be the site served at /shop/.
                      {u"img/y.gif", u"event/2015/june/index.html", 3},
                  }));
  // Served at /shop/, "/shop/img/y.gif" is that file and "/img/logo.gif" is not.
  const std::vector<FileUse> shop = FindFileUses(
      site_.text(), pages_, {u"img/logo.gif", u"img/y.gif"}, 1, nullptr, u"/shop/");
  EXPECT_EQ(shop, (std::vector<FileUse>{
                      {u"img/logo.gif", u"about/index.html", 2},
                      {u"img/y.gif", u"event/2015/june/index.html", 2},
                      {u"img/y.gif", u"event/2015/june/index.html", 3},
                  }));
}

// Nobody said where the site is served: a link from the server's root that
// names nothing under the top is taken for the nearest file its path ends
// with, for moving that file could break the page on the real server.
TEST(FileUses, RootLinksToNothingUseTheFileTheyEndWith) {
  TempFolder site;
  site.Write("img/logo.gif", "GIF");
  site.Write("logo.gif", "GIF");
  site.Write("bg.gif", "GIF");
  site.Write("sub/bg.gif", "GIF");
  site.Write("about/index.html", "");
  struct Case {
    const char* link;
    std::vector<FileUse> uses;  // of img/logo.gif, logo.gif, bg.gif, from index.html line 1
  };
  const std::vector<Text> files{u"img/logo.gif", u"logo.gif", u"bg.gif"};
  for (const Case& c : {
           Case{"/shop/img/logo.gif", {{u"img/logo.gif", u"index.html", 1}}},
           Case{" /shop/IMG/Logo.gif?x#y", {{u"img/logo.gif", u"index.html", 1}}},
           Case{"/a/b/logo.gif", {{u"logo.gif", u"index.html", 1}}},
           Case{"/img/logo.gif", {{u"img/logo.gif", u"index.html", 1}}},
           // Names a file of the site: that file and no other.
           Case{"/sub/bg.gif", {}},
           Case{"/about/", {}},
           // Not from the server's root.
           Case{"shop/img/logo.gif", {}},
           Case{"//host/img/logo.gif", {}},
           Case{"http://host/shop/img/logo.gif", {}},
           Case{"/shop/img/other.gif", {}},
       }) {
    site.Write("index.html", std::string("<img src=\"") + c.link + "\">\n");
    EXPECT_EQ(FindFileUses(site.text(), {u"index.html"}, files, 1), c.uses) << c.link;
  }
  // Told where the site is served, the link is taken as it says.
  site.Write("index.html", "<img src=\"/other/img/logo.gif\">\n");
  EXPECT_TRUE(FindFileUses(site.text(), {u"index.html"}, files, 1, nullptr, u"/shop/").empty());
}

TEST(SitePlaces, FolderUnderTopAndPathFromFolder) {
  TempFolder site;
  site.MakeFolder("a/b");
  EXPECT_EQ(FolderUnderTop(site.text(), site.text()), u"");
  EXPECT_EQ(FolderUnderTop(site.Join("a"), site.text()), u"a/");
  EXPECT_EQ(FolderUnderTop(site.Join("a/b"), site.text() + PathSeparator()), u"a/b/");
  EXPECT_THROW(FolderUnderTop(site.text(), site.Join("a")), PlatformError);
  EXPECT_THROW(FolderUnderTop(site.text() + u"x", site.text()), PlatformError);

  struct Case {
    const char* path;
    const char* folder;
    const char* shown;
  };
  for (const Case& c : {Case{"p.htm", "", "p.htm"}, Case{"about/p.htm", "about/", "p.htm"},
                        Case{"css/s.css", "about/", "../css/s.css"},
                        Case{"a/c/s.css", "a/b/", "../c/s.css"},
                        Case{"s.css", "a/b/", "../../s.css"},
                        Case{"ab/s.css", "a/", "../ab/s.css"},
                        Case{"a/b/c/s.css", "a/b/", "c/s.css"}}) {
    EXPECT_EQ(PathFromFolder(T(c.path), T(c.folder)), T(c.shown)) << c.path << " " << c.folder;
  }
}

}  // namespace
}  // namespace hlc
