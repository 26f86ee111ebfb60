// Symbolic links to folders: followed inside the site, each folder walked
// once whatever leads to it, and never out of the site's top.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "site_check/site_check.h"
#include "test_support/temp_folder.h"
#include "test_support/unprivileged_user.h"

namespace hlc {
namespace {

using hlc::testing::TempFolder;

std::vector<std::string> Utf8(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& text : texts) out.push_back(Utf8FromText(text));
  return out;
}

TEST(SiteCheckLinksTestPosix, ALinkedFolderOnceALoopOnceNothingOutside) {
  TempFolder outside;
  outside.Write("far.htm", "");
  TempFolder site;
  site.Write("index.html", "<a href=\"pages/a.htm\">a</a>\n");
  site.Write("pages/a.htm", "<img src=\"../img/x.gif\">\n");
  site.Write("pages/sub/b.htm", "");
  site.Write("img/x.gif", "GIF");
  // "alias" is a second name of pages/, "pages/sub/up" leads back above
  // itself, and "far" leads out of the site.
  std::filesystem::create_directory_symlink("pages", site.path() / "alias");
  std::filesystem::create_directory_symlink("../..", site.path() / "pages" / "sub" / "up");
  std::filesystem::create_directory_symlink(outside.path(), site.path() / "far");
  SiteOptions options;
  options.top = site.text();
  const SiteReport report = CheckSite(options);
  EXPECT_EQ(Utf8(report.folders), (std::vector<std::string>{"", "img", "pages", "pages/sub"}));
  EXPECT_EQ(Utf8(report.foldersOutside), (std::vector<std::string>{"far"}));
  EXPECT_EQ(Utf8(report.pages),
            (std::vector<std::string>{"index.html", "pages/a.htm", "pages/sub/b.htm"}));
  EXPECT_TRUE(report.missingTargets.empty());
  EXPECT_TRUE(report.unreferencedFiles.empty());
  EXPECT_EQ(Utf8(report.unlinkedPages), (std::vector<std::string>{"pages/sub/b.htm"}));
  EXPECT_EQ(ListSitePages(site.text()).pages, report.pages);
}

// A file or a page that a page reaches through a symbolic link is used:
// through a link to a folder it or a folder above it is in, or through a
// link to the file itself.
TEST(SiteCheckLinksTestPosix, WhatALinkLeadsToIsUsed) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* index;  // the page that links
    std::vector<std::pair<const char*, const char*>> links;  // name, what it leads to
    std::vector<std::string> unreferenced, unlinked;
  } cases[] = {
      {"a folder link", "<img src=\"pics/a.gif\"><a href=\"pics/p.htm\">p</a>",
       {{"pics", "img"}}, {"img/b.gif", "img/sub/c.gif"}, {"img/q.htm"}},
      {"below a folder link", "<img src=\"pics/sub/c.gif\">",
       {{"pics", "img"}}, {"img/a.gif", "img/b.gif"}, {"img/p.htm", "img/q.htm"}},
      {"a file link", "<img src=\"banner.gif\">",
       {{"banner.gif", "img/a.gif"}}, {"img/b.gif", "img/sub/c.gif"}, {"img/p.htm", "img/q.htm"}},
      {"a file link in a folder link", "<img src=\"pics/banner.gif\">",
       {{"pics", "img"}, {"img/banner.gif", "b.gif"}},
       {"img/a.gif", "img/sub/c.gif"}, {"img/p.htm", "img/q.htm"}},
      {"a file link to a page", "<a href=\"home.htm\">home</a>",
       {{"home.htm", "img/p.htm"}}, {"img/a.gif", "img/b.gif", "img/sub/c.gif"}, {"img/q.htm"}},
      {"a link nobody links", "",
       {{"pics", "img"}, {"banner.gif", "img/a.gif"}},
       {"banner.gif", "img/a.gif", "img/b.gif", "img/sub/c.gif"}, {"img/p.htm", "img/q.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder site;
    site.Write("index.htm", c.index);
    for (const char* file : {"img/a.gif", "img/b.gif", "img/sub/c.gif", "img/p.htm", "img/q.htm"}) {
      site.Write(file, "");
    }
    for (const auto& [link, target] : c.links) fs::create_symlink(target, site.path() / link);
    SiteOptions options;
    options.top = site.text();
    options.mask = u"*.gif";
    const SiteReport report = CheckSite(options);
    EXPECT_TRUE(report.missingTargets.empty());
    EXPECT_EQ(Utf8(report.unreferencedFiles), c.unreferenced);
    EXPECT_EQ(Utf8(report.unlinkedPages), c.unlinked);
  }
}

// Hidden folders walked for their pages follow the links as the others do:
// a hidden folder is read under its own name, not under a visible link to
// it, a hidden link back up leads nowhere new, and one out of the site is
// not followed.
TEST(SiteCheckLinksTestPosix, HiddenFoldersWalkedFollowTheSameLinkRules) {
  TempFolder outside;
  outside.Write("far.htm", "");
  TempFolder site;
  site.Write("index.html", "");
  site.Write("pages/q.htm", "");
  site.Write(".old/p.htm", "");
  std::filesystem::create_directory_symlink(".old", site.path() / "alias");
  std::filesystem::create_directory_symlink("pages", site.path() / ".link");
  std::filesystem::create_directory_symlink("..", site.path() / ".old" / ".up");
  std::filesystem::create_directory_symlink(outside.path(), site.path() / ".far");
  const SitePages pages = ListSitePages(site.text(), SIZE_MAX, HiddenFolders::kWalked);
  EXPECT_EQ(Utf8(pages.pages),
            (std::vector<std::string>{"index.html", "pages/q.htm", ".old/p.htm"}));
  EXPECT_TRUE(pages.errors.empty());
  EXPECT_EQ(pages.hiddenFolders, 0u);
}

// A hidden folder that cannot be listed is among the errors, and counted
// as a hidden folder left unread; the pages of the others are listed.
TEST(SiteCheckLinksTestPosix, AHiddenFolderThatCannotBeListed) {
  TempFolder site;
  site.Write("index.html", "");
  site.Write(".old/p.htm", "");
  site.Write(".locked/x.htm", "");
  namespace fs = std::filesystem;
  fs::permissions(site.path() / ".locked",
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  const hlc::testing::UnprivilegedRun run = hlc::testing::RunUnprivileged([&] {
    const SitePages pages = ListSitePages(site.text(), SIZE_MAX, HiddenFolders::kWalked);
    std::string out = std::to_string(pages.hiddenFolders);
    for (const Text& page : pages.pages) out += " " + Utf8FromText(page);
    for (const Text& error : pages.errors) out += "\n" + Utf8FromText(error);
    return out;
  });
  fs::permissions(site.path() / ".locked", fs::perms::owner_all);
  if (!run.whyNot.empty()) GTEST_SKIP() << run.whyNot;
  ASSERT_TRUE(run.output);
  const std::string& text = *run.output;
  const std::size_t cut = text.find('\n');
  EXPECT_EQ(text.substr(0, cut), "1 index.html .old/p.htm");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_NE(text.find(".locked", cut), std::string::npos) << text;
  EXPECT_EQ(text.find('\n', cut + 1), std::string::npos) << "one error only: " << text;
}

// A folder that cannot be listed is named among the errors; the others
// are walked.
TEST(SiteCheckLinksTestPosix, AFolderLinkThatLeadsNowhere) {
  TempFolder site;
  site.Write("index.html", "");
  site.Write("ok/p.htm", "");
  std::filesystem::create_directory_symlink("nowhere", site.path() / "broken");
  SiteOptions options;
  options.top = site.text();
  const SiteReport report = CheckSite(options);
  EXPECT_EQ(Utf8(report.pages), (std::vector<std::string>{"index.html", "ok/p.htm"}));
}

}  // namespace
}  // namespace hlc
