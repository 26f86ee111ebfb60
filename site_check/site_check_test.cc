/*
 * Builds small web sites in temporary folders, runs CheckSite, ListSitePages or FindSiteFileUses
 * on them and compares what comes back with lists written out by hand. The helper functions
 * flatten the parts of a SiteReport into UTF-8 rows, so one comparison covers the targets, the
 * pages and lines that use them, and their order. Most of the tests that check the lists in detail
 * share the tree written by SiteCheckTest::SetUp; the others write a tree suited to one rule, such
 * as letter case, hidden folders or the page limit. Line numbers in the expected rows count the
 * "\n" in the page texts, so an edit to a page moves them.
 */
#include "site_check/site_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "test_support/special_files.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using hlc::testing::T;
using hlc::testing::TempFolder;

// Keeps order and duplicates, so comparing the result also checks the order of the list and that
// nothing is listed twice.
std::vector<std::string> Utf8(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& text : texts) out.push_back(Utf8FromText(text));
  return out;
}

// Puts a space before each use, which is why callers end their row with "<-" and no space. Two
// uses on one line stay two entries: "index.html:5 index.html:5".
std::string UsesText(const std::vector<SiteLinkUse>& uses) {
  std::string out;
  for (const SiteLinkUse& use : uses) {
    out += " " + Utf8FromText(use.page) + ":" + std::to_string(use.line);
  }
  return out;
}

// One row for each missing target, in the report's own order, such as "img/nope.gif <-
// about/index.html:3".
std::vector<std::string> Missing(const SiteReport& report) {
  std::vector<std::string> rows;
  for (const SiteMissingTarget& m : report.missingTargets) {
    rows.push_back(Utf8FromText(m.target) + " <-" + UsesText(m.uses));
  }
  return rows;
}

// Rows of the same form as Missing gives, but the target is expected as the page wrote it
// ("../../../../outside.gif"), since it has no path inside the site.
std::vector<std::string> Out(const SiteReport& report) {
  std::vector<std::string> rows;
  for (const SiteMissingTarget& m : report.linksOutOfSite) {
    rows.push_back(Utf8FromText(m.target) + " <-" + UsesText(m.uses));
  }
  return rows;
}

// Row layout is "kind target | detail <- uses". The kind appears as its enum number, so
// renumbering that enum breaks the expected rows: here 1 goes with a file that is not there, 2
// with a link out of the site, 3 with a missing anchor and 6 with an external link.
std::vector<std::string> Warnings(const SiteReport& report) {
  std::vector<std::string> rows;
  for (const SiteWarningGroup& g : report.serverWarnings) {
    rows.push_back(std::to_string(static_cast<int>(g.kind)) + " " + Utf8FromText(g.target) +
                   " | " + Utf8FromText(g.detail) + " <-" + UsesText(g.uses));
  }
  return rows;
}

// The four layouts of a hand-made site in one tree: pictures in img/ that
// hold no page, a section linking up with "../", a deep folder under
// folders without pages, and links from the top with "/". One page in
// Shift_JIS names its picture in Japanese.
class SiteCheckTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture object, so a test may add files to its tree without
  // touching the others.
  void SetUp() override {
    // The rows expected of this page follow from its lines: the logo is on 3, z.jpg on 4,
    // img/Missing.gif twice on 5 and again on 7, and the anchor that does not exist on 6.
    site_.Write("index.html",
                "<html><head><meta charset=\"UTF-8\"></head><body>\n"
                "<a href=\"about/index.html\">about</a>\n"
                "<img src=\"/img/logo.gif\">\n"
                "<img src=\"event/2015/june/resource/z.jpg\">\n"
                "<img src=\"img/Missing.gif\"> <img src=\"img/Missing.gif\">\n"
                "<a href=\"#gone\">gone</a>\n"
                "<img src=\"img/Missing.gif\">\n"
                "</body></html>\n");
    site_.Write("orphan.htm", "<img src=\"img/logo.gif\">\n<a href=\"http://example.org/\">out</a>\n");
    // Reaches the top both by "../" and by a leading "/". Its link back to ../index.html is what
    // keeps index.html off the list of unlinked pages.
    site_.Write("about/index.html",
                "<img src=\"../img/logo.gif\">\n"
                "<a href=\"../index.html\">top</a> <a href=\"sjis.htm\">sjis</a>\n"
                "<img src=\"/img/y.gif\"> <img src=\"/img/nope.gif\">\n");
    // Shift_JIS: "写真" is 8E CA 90 5E, "上" is 8F E3.
    site_.Write("about/sjis.htm",
                "<html><body>\r\n"
                "<img src=\"\x8E\xCA\x90\x5E.jpg\">\r\n"
                "<img src=\"\x8F\xE3.gif\">\r\n"
                "</body></html>\r\n");
    // The same name as in sjis.htm, here in UTF-8. That page declares no charset, so its bytes
    // must be recognised as Shift_JIS for this file to count as used; otherwise it would join the
    // unreferenced files.
    site_.Write("about/\xE5\x86\x99\xE7\x9C\x9F.jpg", "JPG");
    // Three folders deep: three "../" reach the top and find img/y.gif, and a fourth goes above
    // the site. Neither event nor event/2015 holds a page, and nothing links to this one.
    site_.Write("event/2015/june/index.html",
                "<img src=\"resource/x.jpg\">\n"
                "<img src=\"../../../img/y.gif\">\n"
                "<img src=\"../../../../outside.gif\">\n");
    site_.Write("event/2015/june/resource/x.jpg", "JPG");
    site_.Write("event/2015/june/resource/z.jpg", "JPG");
    site_.Write("img/logo.gif", "GIF");
    site_.Write("img/y.gif", "GIF");
    // The one file that no page refers to.
    site_.Write("img/unused.gif", "GIF");
  }

  SiteReport Check(bool serverCheck = true, unsigned threads = 2) {
    SiteOptions options;
    options.top = site_.text();
    options.serverCheck = serverCheck;
    options.threads = threads;
    return CheckSite(options);
  }

  // Removes the tree from the disk when the fixture object goes.
  TempFolder site_;
};

// Depth first: a folder comes before its subfolders, and its own pages come before those further
// down. The top itself is the empty string.
TEST_F(SiteCheckTest, EveryFolderAndPageInTheOrderOfTheTree) {
  const SiteReport report = Check();
  EXPECT_EQ(Utf8(report.folders),
            (std::vector<std::string>{"", "about", "event", "event/2015", "event/2015/june",
                                      "event/2015/june/resource", "img"}));
  EXPECT_EQ(Utf8(report.pages),
            (std::vector<std::string>{"index.html", "orphan.htm", "about/index.html",
                                      "about/sjis.htm", "event/2015/june/index.html"}));
  // The plain listing must give the same pages in the same order as the full check.
  EXPECT_EQ(ListSitePages(site_.text()).pages, report.pages);
  EXPECT_FALSE(report.stoppedShort);
  EXPECT_FALSE(report.cancelled);
  EXPECT_EQ(report.hiddenFoldersSkipped, 0u);
  // The streamed message is evaluated only when the expectation fails, and then the list has an
  // element, so [0] does not index an empty vector.
  EXPECT_TRUE(report.errors.empty()) << Utf8(report.errors)[0];
}

// Covers the whole report of the shared tree, one list after the other.
TEST_F(SiteCheckTest, TheSitesListsAcrossItsFolders) {
  const SiteReport report = Check();
  // Targets are given from the top of the site, whatever spelling the page used: "/img/nope.gif"
  // becomes "img/nope.gif", and "#gone" becomes "index.html#gone". Missing files, missing anchors
  // and external links share this list, one row for each target with its uses gathered behind it.
  EXPECT_EQ(Missing(report),
            (std::vector<std::string>{
                "about/上.gif <- about/sjis.htm:3",
                "http://example.org/ <- orphan.htm:2",
                "img/Missing.gif <- index.html:5 index.html:5 index.html:7",
                "img/nope.gif <- about/index.html:3",
                "index.html#gone <- index.html:6",
            }));
  // From event/2015/june, three of the four "../" use up the folders and the last one leaves the
  // site.
  EXPECT_EQ(Out(report),
            (std::vector<std::string>{"../../../../outside.gif <- event/2015/june/index.html:3"}));
  // An unlinked page such as orphan.htm does not belong here; it has its own list below.
  EXPECT_EQ(Utf8(report.unreferencedFiles), (std::vector<std::string>{"img/unused.gif"}));
  // index.html uses a picture from event/2015/june/resource, but a picture is no link to the page
  // beside it, so that page remains unlinked.
  EXPECT_EQ(Utf8(report.unlinkedPages),
            (std::vector<std::string>{"orphan.htm", "event/2015/june/index.html"}));
  // Unlike the missing targets, warnings are grouped and ordered by the text in the page: "#",
  // ".", "/", "h", "i" and then the Japanese name. So the row says "上.gif" while its detail gives
  // the path about/上.gif.
  EXPECT_EQ(Warnings(report),
            (std::vector<std::string>{
                "3 #gone | index.html に id・name が \"gone\" のものがありません <- index.html:6",
                "2 ../../../../outside.gif | サイトの外を指しています <- "
                "event/2015/june/index.html:3",
                "1 /img/nope.gif | /img/nope.gif がありません <- about/index.html:3",
                "6 http://example.org/ | 外部リンク (調べていません) <- orphan.htm:2",
                "1 img/Missing.gif | img/Missing.gif がありません <- index.html:5 index.html:5 "
                "index.html:7",
                "1 上.gif | about/上.gif がありません <- about/sjis.htm:3",
            }));
}

// Turning the server check off may only empty the warnings; the other four lists must not depend
// on it.
TEST_F(SiteCheckTest, WithoutTheServerCheckTheSameListsAndNoWarnings) {
  const SiteReport with = Check(true), without = Check(false);
  EXPECT_TRUE(without.serverWarnings.empty());
  EXPECT_EQ(without.missingTargets, with.missingTargets);
  EXPECT_EQ(without.unreferencedFiles, with.unreferencedFiles);
  EXPECT_EQ(without.unlinkedPages, with.unlinkedPages);
  EXPECT_EQ(without.linksOutOfSite, with.linksOutOfSite);
}

// Many pages share targets, so uses found by different threads have to be merged into one order
// that does not depend on which thread finishes first.
TEST_F(SiteCheckTest, TheNumberOfThreadsChangesNothing) {
  // The pages form rings: gen0/p1 links to gen1/p1 and so on until gen5/p1 links back to gen0/p1,
  // each to an anchor "s" that exists. The two missing pictures, none0.gif and none1.gif, are each
  // used by 24 pages. For p = 0, 3 and 6 the logo is spelt "Logo.gif", other than the file's name.
  for (int f = 0; f < 6; ++f) {
    for (int p = 0; p < 8; ++p) {
      const std::string name = "gen" + std::to_string(f) + "/p" + std::to_string(p) + ".htm";
      site_.Write(name, "<a href=\"../gen" + std::to_string((f + 1) % 6) + "/p" +
                            std::to_string(p) + ".htm#s\">on</a><a name=s></a>\n"
                            "<img src=\"/img/" + (p % 3 ? "logo.gif" : "Logo.gif") + "\">\n"
                            "<img src=\"../img/none" + std::to_string(p % 2) + ".gif\">\n");
    }
  }
  // The run on one thread sets the result that the others must match.
  const SiteReport one = Check(true, 1);
  // The 5 pages of SetUp and 6 * 8 = 48 generated ones.
  EXPECT_EQ(one.pages.size(), 53u);
  for (unsigned threads : {2u, 7u, 16u}) {
    // Whole lists are compared, so the order of the rows and of the uses within them counts too.
    const SiteReport many = Check(true, threads);
    EXPECT_EQ(many.pages, one.pages) << threads;
    EXPECT_EQ(many.missingTargets, one.missingTargets) << threads;
    EXPECT_EQ(many.unreferencedFiles, one.unreferencedFiles) << threads;
    EXPECT_EQ(many.unlinkedPages, one.unlinkedPages) << threads;
    EXPECT_EQ(many.serverWarnings, one.serverWarnings) << threads;
  }
}

// A site served at /shop/: "/shop/..." is the site's own, any other path
// from the root leaves it.
TEST(SiteCheckAddressTest, ASitePathLeadsIntoTheTop) {
  TempFolder site;
  site.Write("index.html",
             "<img src=\"/shop/img/logo.gif\">\n"
             "<img src=\"/img/other.gif\">\n"
             "<a href=\"/shop/about/\">about</a>\n");
  // Both index pages are reached through folder links only: "/shop/" must find index.html, and
  // "/shop/about/" must find about/index.htm.
  site.Write("about/index.htm", "<a href=\"/shop/\">top</a> <img src=\"/shop/img/none.gif\">\n");
  site.Write("img/logo.gif", "GIF");
  site.Write("img/other.gif", "GIF");
  SiteOptions options;
  options.top = site.text();
  // The prefix stands for the top folder, so "/shop/img/logo.gif" means img/logo.gif on the disk.
  options.sitePath = u"/shop/";
  options.serverCheck = true;
  const SiteReport report = CheckSite(options);
  // Warnings keep the address with its "/shop/", while the missing targets below give the path
  // without it.
  EXPECT_EQ(Warnings(report),
            (std::vector<std::string>{
                "2 /img/other.gif | サイトの外を指しています <- index.html:2",
                "1 /shop/img/none.gif | /shop/img/none.gif がありません <- about/index.htm:1"}));
  // The folder link uses the folder's index page.
  EXPECT_TRUE(report.unlinkedPages.empty()) << Utf8(report.unlinkedPages)[0];
  // "/shop/img/logo.gif" is there; "/img/other.gif" is not in the site, and
  // the picture of that name at the top is not used.
  EXPECT_EQ(Missing(report), (std::vector<std::string>{"img/none.gif <- about/index.htm:1"}));
  EXPECT_EQ(Out(report), (std::vector<std::string>{"/img/other.gif <- index.html:2"}));
  EXPECT_EQ(Utf8(report.unreferencedFiles), (std::vector<std::string>{"img/other.gif"}));
}

// A file linked in other letter case is used all the same (on a disk that
// ignores case it is the same file), in ASCII and beyond.
TEST(SiteCheckCaseTest, UsesTakeNoAccountOfLetterCase) {
  // Folding ASCII letters alone would match the logo but leave "ä.gif" on the list, as the page
  // writes "Ä.GIF".
  TempFolder site;
  site.Write("index.html",
             "<html><head><meta charset=\"UTF-8\"></head><body>\n"
             "<img src=\"IMG/LOGO.GIF\"> <img src=\"\xC3\x84.GIF\">\n"  // "Ä.GIF"
             "</body></html>\n");
  site.Write("img/logo.gif", "GIF");
  site.Write("\xC3\xA4.gif", "GIF");  // "ä.gif"
  site.Write("other.gif", "GIF");
  SiteOptions options;
  options.top = site.text();
  // Only the unreferenced files are compared, because this is the list whose answer must not
  // depend on whether the disk ignores case.
  EXPECT_EQ(Utf8(CheckSite(options).unreferencedFiles), (std::vector<std::string>{"other.gif"}));
}

// A file that two patterns of the mask take is listed once: it is one file
// to tick.
TEST(SiteCheckMaskTest, AFileTwoPatternsTakeIsOneRow) {
  TempFolder site;
  site.Write("index.html", "");
  site.Write("c.png", "PNG");
  site.Write("d.gif", "GIF");
  SiteOptions options;
  options.top = site.text();
  // c.png fits all three patterns and d.gif only "*.*". The page index.html fits "*.*" as well,
  // yet is not expected among the rows.
  options.mask = u"*.png;*.*;c.*";
  EXPECT_EQ(Utf8(CheckSite(options).unreferencedFiles), (std::vector<std::string>{"c.png", "d.gif"}));
}

// One hidden folder lies at the top and one inside the visible img, so skipping has to work at
// both levels.
TEST(SiteCheckHiddenTest, HiddenFoldersAreSkippedAndCounted) {
  TempFolder site;
  site.Write("index.html", "<img src=\"img/a.gif\">\n");
  site.Write("img/a.gif", "GIF");
  // If the folder were walked, its page would add gone.gif to the missing targets, and stray.gif
  // would be an unreferenced file.
  site.Write(".hidden/page.html", "<img src=\"gone.gif\">\n");
  site.Write(".hidden/stray.gif", "GIF");
  site.Write("img/.cache/b.gif", "GIF");
  // Hiding comes after the writes because on Windows it sets an attribute, for which the folder
  // must exist.
  hlc::testing::HideFile(site.path() / ".hidden");
  hlc::testing::HideFile(site.path() / "img" / ".cache");
  SiteOptions options;
  options.top = site.text();
  const SiteReport report = CheckSite(options);
  // Each skipped folder counts once, whatever it holds.
  EXPECT_EQ(report.hiddenFoldersSkipped, 2u);
  EXPECT_EQ(Utf8(report.folders), (std::vector<std::string>{"", "img"}));
  EXPECT_EQ(Utf8(report.pages), (std::vector<std::string>{"index.html"}));
  EXPECT_TRUE(report.missingTargets.empty());
  EXPECT_TRUE(report.unreferencedFiles.empty());
}

// Only when asked does the list of pages go into hidden folders, and into
// those inside them, each after the visible folders beside it; without,
// they are counted as CheckSite counts them. The page limit holds for them
// as for the others.
TEST(SiteCheckHiddenTest, ListSitePagesWalksHiddenFoldersWhenAsked) {
  TempFolder site;
  site.Write("index.html", "");
  site.Write("zeta/d.htm", "");
  site.Write("img/.cache/c.htm", "");
  // Hidden, but without a page: it adds to the count of hidden folders and nothing to the list of
  // pages.
  site.Write(".git/HEAD", "ref: refs/heads/main\n");
  site.Write(".git/objects/ab/cdef", "blob");
  site.Write(".old/index.html", "");
  site.Write(".old/sub/b.htm", "");
  site.Write(".old/.older/a.htm", "");
  for (const char* folder : {".git", ".old", ".old/.older", "img/.cache"}) {
    hlc::testing::HideFile(site.path() / folder);
  }

  const SitePages visible = ListSitePages(site.text());
  EXPECT_EQ(Utf8(visible.pages), (std::vector<std::string>{"index.html", "zeta/d.htm"}));
  // .git, .old and img/.cache. The fourth, .old/.older, lies inside a folder that is not entered,
  // so it is never met.
  EXPECT_EQ(visible.hiddenFolders, 3u);

  // SIZE_MAX stands for no limit in practice.
  const SitePages all = ListSitePages(site.text(), SIZE_MAX, HiddenFolders::kWalked);
  // img/.cache comes before zeta, because hidden folders go last only among the folders of the
  // same parent. At the top .old therefore follows zeta, and inside .old the folder .older follows
  // sub.
  EXPECT_EQ(Utf8(all.pages),
            (std::vector<std::string>{"index.html", "img/.cache/c.htm", "zeta/d.htm",
                                      ".old/index.html", ".old/sub/b.htm", ".old/.older/a.htm"}));
  // The count is of folders left out, and here none was.
  EXPECT_EQ(all.hiddenFolders, 0u);
  EXPECT_TRUE(all.errors.empty());
  EXPECT_FALSE(all.stoppedShort);

  // The limit goes by depth, not by place in the full list: img/.cache/c.htm is second there, but
  // it lies two folders down and gives way to zeta/d.htm and .old/index.html, which lie one folder
  // down.
  const SitePages three = ListSitePages(site.text(), 3, HiddenFolders::kWalked);
  EXPECT_TRUE(three.stoppedShort);
  EXPECT_EQ(Utf8(three.pages),
            (std::vector<std::string>{"index.html", "zeta/d.htm", ".old/index.html"}));

  // The site check itself still leaves them out.
  SiteOptions options;
  options.top = site.text();
  const SiteReport report = CheckSite(options);
  EXPECT_EQ(Utf8(report.pages), Utf8(visible.pages));
  EXPECT_EQ(report.hiddenFoldersSkipped, 3u);
}

// Pages nearer the top are taken first, so a limit cuts off the deepest ones.
TEST(SiteCheckLimitTest, APageLimitStopsShortNearTheTopFirst) {
  TempFolder site;
  site.Write("a.htm", "");
  site.Write("b.htm", "");
  site.Write("sub/c.htm", "");
  site.Write("sub/d.htm", "");
  site.Write("sub/deeper/e.htm", "");
  const SitePages three = ListSitePages(site.text(), 3);
  EXPECT_TRUE(three.stoppedShort);
  EXPECT_EQ(Utf8(three.pages), (std::vector<std::string>{"a.htm", "b.htm", "sub/c.htm"}));
  // A limit equal to the number of pages is not a short stop; there must be a page beyond it.
  const SitePages all = ListSitePages(site.text(), 5);
  EXPECT_FALSE(all.stoppedShort);
  EXPECT_EQ(all.pages.size(), 5u);

  SiteOptions options;
  options.top = site.text();
  // CheckSite keeps to the same rule: four pages fit, and sub/deeper/e.htm is the one left out.
  options.pageLimit = 4;
  const SiteReport report = CheckSite(options);
  EXPECT_TRUE(report.stoppedShort);
  EXPECT_EQ(Utf8(report.pages),
            (std::vector<std::string>{"a.htm", "b.htm", "sub/c.htm", "sub/d.htm"}));
}

// A page that cannot be opened is named among the errors; the folder's
// other pages, before and after it, are checked all the same.
TEST(SiteCheckErrorTest, AnUnopenablePageStopsNothingElse) {
  TempFolder site;
  site.Write("a.htm", "<img src=\"gone-a.gif\">\n");
  site.Write("c.htm", "<img src=\"gone-c.gif\">\n");
  site.Write("b.htm", "");
  // Replaces the b.htm just written and must live through the checks, as on Windows the entry is
  // unopenable only while the object holds it. Declared after `site`, it is destroyed first, so
  // the file is released before the folder is removed.
  hlc::testing::UnopenableFile unopenable(site.path() / "b.htm");
  SiteOptions options;
  options.top = site.text();
  // One thread shows that the same worker carries on after the failure, four that the others do
  // too.
  for (unsigned threads : {1u, 4u}) {
    options.threads = threads;
    const SiteReport report = CheckSite(options);
    EXPECT_EQ(Missing(report),
              (std::vector<std::string>{"gone-a.gif <- a.htm:1", "gone-c.gif <- c.htm:1"}));
    // An assertion that ends the test here, because the next line reads errors[0].
    ASSERT_EQ(report.errors.size(), 1u);
    // Only the name is looked for, since the reason for the failure differs between systems.
    EXPECT_NE(report.errors[0].find(u"b.htm"), Text::npos) << Utf8FromText(report.errors[0]);
  }
}

// A cancel flag that is already set must be noticed before any page is read.
TEST_F(SiteCheckTest, CancelledBeforeItStartsItReportsNothing) {
  SiteProgress progress;
  progress.cancel = true;
  SiteOptions options;
  options.top = site_.text();
  const SiteReport report = CheckSite(options, &progress);
  EXPECT_TRUE(report.cancelled);
  EXPECT_TRUE(report.missingTargets.empty());
  EXPECT_TRUE(report.unreferencedFiles.empty());
  EXPECT_TRUE(report.unlinkedPages.empty());
  EXPECT_EQ(progress.pagesDone.load(), 0u);
}

// Cancelled once the first page is done: the check ends at the next page,
// with no lists, and the site's files stay as they were.
TEST(SiteCheckCancelTest, CancelledOnTheWayItEndsSoon) {
  TempFolder site;
  for (int p = 0; p < 300; ++p) {
    site.Write("f" + std::to_string(p % 3) + "/p" + std::to_string(p) + ".htm",
               "<img src=\"../gone.gif\"><a href=\"p" + std::to_string(p + 1) + ".htm\">on</a>\n");
  }
  SiteProgress progress;
  SiteOptions options;
  options.top = site.text();
  // With one thread the pages are done one after another, which leaves time to cancel before the
  // last.
  options.threads = 1;
  options.serverCheck = true;
  SiteReport report;
  // Ends the waiting loop below even if the check returns without having finished a page.
  std::atomic<bool> ended{false};
  // The thread writes `report`, and this test reads it only after join(), so the two never touch
  // it at once.
  std::thread check([&] {
    report = CheckSite(options, &progress);
    ended = true;
  });
  while (progress.pagesDone.load() == 0 && !ended.load()) std::this_thread::yield();
  progress.cancel = true;
  check.join();
  // The check may win the race and finish first; that says nothing about cancelling, so the test
  // is skipped, not failed.
  if (!report.cancelled) GTEST_SKIP() << "the check ended before it was cancelled";
  EXPECT_LT(progress.pagesDone.load(), 300u);
  EXPECT_TRUE(report.missingTargets.empty());
  EXPECT_TRUE(report.unreferencedFiles.empty());
  EXPECT_TRUE(report.unlinkedPages.empty());
  EXPECT_TRUE(report.serverWarnings.empty());
  // All pages are still on the disk after the cancelled run.
  EXPECT_EQ(ListSitePages(site.text()).pages.size(), 300u);
}

// At the end found and done must agree with each other and with the report, the top folder
// included.
TEST_F(SiteCheckTest, ProgressCountsEveryFolderAndPage) {
  SiteProgress progress;
  SiteOptions options;
  options.top = site_.text();
  const SiteReport report = CheckSite(options, &progress);
  EXPECT_EQ(progress.foldersFound.load(), report.folders.size());
  EXPECT_EQ(progress.foldersDone.load(), report.folders.size());
  EXPECT_EQ(progress.pagesFound.load(), report.pages.size());
  EXPECT_EQ(progress.pagesDone.load(), report.pages.size());
}

TEST_F(SiteCheckTest, FileUsesAcrossTheSite) {
  SiteOptions options;
  options.top = site_.text();
  // Starts as true so that the expectation below shows the call has cleared it.
  bool stoppedShort = true;
  // Files are named by their path from the top. The rows come page by page in tree order, not
  // grouped by file, and the three spellings "/img/logo.gif", "img/logo.gif" and "../img/logo.gif"
  // all count for the same file. img/unused.gif has no use and so no row.
  const std::vector<FileUse> uses = FindSiteFileUses(
      options, {u"img/logo.gif", u"img/unused.gif", u"event/2015/june/resource/z.jpg"}, nullptr,
      &stoppedShort);
  EXPECT_FALSE(stoppedShort);
  EXPECT_EQ(uses, (std::vector<FileUse>{{u"img/logo.gif", u"index.html", 3},
                                        {u"event/2015/june/resource/z.jpg", u"index.html", 4},
                                        {u"img/logo.gif", u"orphan.htm", 1},
                                        {u"img/logo.gif", u"about/index.html", 1}}));
}

}  // namespace
}  // namespace hlc
