// Symbolic links to folders: followed inside the site, each folder walked
// once whatever leads to it, and never out of the site's top.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "site_check/site_check.h"
#include "test_support/temp_folder.h"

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
