// The server check on folders that fight back: sheets that @import each
// other in a tree with a loop, pages that vanish or turn into devices after
// the listing, and the question before the trash when pages were not read.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/link_check.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "server_check/server_check.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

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

// Each sheet before the sheets it links, in their order, each once: a
// loop ends at the first sheet met again.
TEST(ServerCheckHostileTest, NestedSheetsInTheirOrderEachOnce) {
  TempFolder site;
  site.Write("index.htm",
             "<link rel=stylesheet href=a.css><link rel=stylesheet href=b.css><img src=i.gif>\n");
  site.Write("a.css", "@import url(a1.css); @import 'a2.css'; x { background: url(ga.gif) }\n");
  site.Write("a1.css", "@import 'b.css';\nx { background: url(ga1.gif) }\n");
  site.Write("a2.css", "x { background: url(ga2.gif) }\n");
  site.Write("b.css", "@import 'a.css';\nx { background: url(gb.gif) }\n");
  std::vector<std::string> files;
  for (const ServerWarning& w : CheckForServer(site.text(), {u"index.htm"}, 1)) {
    if (w.kind != WarningKind::kMissingOnServer) continue;
    files.push_back(Utf8FromText(w.page) + " " + Utf8FromText(w.target));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"index.htm i.gif", "a.css ga.gif", "a1.css ga1.gif",
                                             "b.css gb.gif", "a2.css ga2.gif"}));
}

// Pages that went, or became a device, after the listing: each is a
// warning of its own in its place, read alone or along with the link check.
TEST(ServerCheckHostileTest, PagesThatCannotBeReadAreWarningsInTheirPlace) {
  class QuietNotice : public MissingPageNotice {
    void Beep() override {}
    void ShowMissingPage(const Text&, const Text&) override {}
  };
  TempFolder site;
  site.Write("a.htm", "<img src=\"ga.gif\">\n");
  site.Write("b.htm", "<img src=\"gb.gif\">\n");
  ASSERT_EQ(::symlink("/dev/zero", (site.path() / "zero.htm").c_str()), 0);
  const std::vector<Text> pages{u"a.htm", u"gone.htm", u"zero.htm", u"b.htm"};
  const std::vector<std::string> expected{
      "a.htm:1 1 ga.gif | ga.gif がありません",
      "gone.htm:0 7  | ファイル " + Utf8FromText(AbsolutePath(site.Join("gone.htm"))) +
          " は開けません。 見つかりません ",
      "zero.htm:0 7  | ファイル " + Utf8FromText(AbsolutePath(site.Join("zero.htm"))) +
          " は開けません。 通常のファイルではありません (デバイス・名前付きパイプ・ソケット) ",
      "b.htm:1 1 gb.gif | gb.gif がありません",
  };
  for (unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(Rows(CheckForServer(site.text(), pages, jobs)), expected);
    // The link check stops at zero.htm; the second reading reads the rest.
    ServerCheckRun server(site.text(), pages, jobs);
    LinkResults results;
    QuietNotice notice;
    LinkCheckRun run(site.text(), results, notice, jobs);
    run.AlsoRead(&server);
    std::vector<PageItem> items;
    for (const Text& name : pages) items.push_back({name, true});
    EXPECT_THROW(run.CheckSelectedPages(items), PlatformError);
    const ServerWarningGroups groups = server.Finish();
    EXPECT_TRUE(AnyUnreadable(groups.groups));
    EXPECT_EQ(Rows(groups.All()), expected);

    std::vector<Text> unreadable;
    EXPECT_EQ(FindFileUses(site.text(), pages, {u"ga.gif"}, jobs, &unreadable),
              (std::vector<FileUse>{{u"ga.gif", u"a.htm", 1}}));
    EXPECT_EQ(unreadable, (std::vector<Text>{u"gone.htm", u"zero.htm"}));
  }
}

TEST(ServerCheckHostileTest, QuestionNamesThePagesNotReadUpToItsLimit) {
  const Text head =
      u"次のページ・スタイルシートは読めなかったため、その中のリンクは調べていません。"
      u"選択したファイルがそこからリンクされていても、ここには挙がりません: ";
  EXPECT_EQ(FileUseQuestion({}, 2, {u"a.htm", u"b.css", u"c.htm"}),
            head + u"a.htm、b.css、ほか 1 件\n\nそれでもごみ箱に移動しますか?");
  EXPECT_EQ(FileUseQuestion({{u"x.gif", u"a.htm", 3}}, 2, {u"c.htm"}),
            u"選択したファイルのうち次のものは、ページからリンクされています。\n\n"
            u"x.gif  (a.htm 3 行目)\n\n" +
                head + u"c.htm\n\nそれでもごみ箱に移動しますか?");
}

}  // namespace
}  // namespace hlc
