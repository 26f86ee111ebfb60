/*
 * Runs the link check over small pages written to a temporary folder and compares what it files
 * with the expected lists. Most tests write their pages, call CheckPage or Run, and then read the
 * lists in results_; the tables of edge cases do the same once per row and compare Targets().
 * GoogleTest builds a new fixture for each test, so the folder, the result lists and the recorded
 * notices start fresh. Several expectations depend on order, because targets are filed in the
 * order they are found.
 */
#include "analysis/link_check.h"
#include "analysis/link_check_test_support.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;
using Rows = std::vector<Text>;

using testing::RecordingNotice;

class LinkCheckTest : public ::testing::Test {
 protected:
  // These files exist so that links to them are filed as found; their content does not matter.
  // Names left out here, such as gone.gif or nope.htm, are the ones the tests expect to be
  // missing.
  void SetUp() override {
    for (const char* name : {"logo.gif", "about.html", "bg.jpg", "img/on.gif", "img/a.gif",
                             "img/b.gif", "p.gif", "q.gif", "data.mwx", "INDEX.HTM", "up.htm"}) {
      site_.Write(name, "x");
    }
  }
  // Writes one page and checks it alone.
  void CheckPage(const std::string& html, const char* name = "index.htm") {
    // Overwrites the page of the previous call, so a table can check its rows one after another
    // under the same name.
    site_.Write(name, html);
    Run({{T(name), true}});
  }
  void Run(const std::vector<PageItem>& pages) {
    // The run object lasts for this call only. What it filed stays in results_ and notice_, also
    // when CheckSelectedPages throws.
    LinkCheckRun run(site_.text(), results_, notice_);
    run.CheckSelectedPages(pages);
  }
  // Every target that reached RecordLink, the filed ones first, then the
  // missing ones.
  Rows Targets() const {
    // Record order survives only while a page's targets all exist or are all missing; a mixed page
    // would show its missing targets last. The rows of the tables below do not mix the two.
    Rows all = results_.linkTargets;
    all.insert(all.end(), results_.missingTargets.begin(), results_.missingTargets.end());
    return all;
  }

  TempFolder site_;
  LinkResults results_;
  RecordingNotice notice_;
};

TEST_F(LinkCheckTest, ScanOrderNotPageOrder) {
  // The page names background, href and src in that order, but the src value is filed first, then
  // the href, then the background.
  CheckPage("<body background=\"bg.jpg\"><a href=\"about.html\"><img src=\"logo.gif\">");
  EXPECT_EQ(results_.linkTargets, (Rows{u"logo.gif", u"about.html", u"bg.jpg"}));
  EXPECT_EQ(results_.linkedPages, (Rows{u"about.html"}));
  EXPECT_EQ(results_.linkedOtherFiles, (Rows{u"logo.gif", u"bg.jpg"}));
  EXPECT_TRUE(results_.linkedMwFiles.empty());
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF以外"}));
}

TEST_F(LinkCheckTest, ExistingTargetsOnceMissingOnesPerOccurrence) {
  CheckPage("src=\"logo.gif\" src=\"logo.gif\" background=\"logo.gif\" "
            "src=\"gone.gif\" href=\"gone.gif\"");
  EXPECT_EQ(results_.linkTargets, (Rows{u"logo.gif"}));
  EXPECT_EQ(results_.linkedOtherFiles, (Rows{u"logo.gif"}));
  // Here gone.gif is named once by src and once by href, giving two entries, and pagesWithMissing
  // gets a matching entry for each.
  EXPECT_EQ(results_.missingTargets, (Rows{u"gone.gif", u"gone.gif"}));
  EXPECT_EQ(results_.pagesWithMissing, (Rows{u"index.htm", u"index.htm"}));
}

TEST_F(LinkCheckTest, SortedByExtension) {
  CheckPage("href=\"about.html\" href=\"data.mwx\" href=\"INDEX.HTM\" href=\"up.htm#part\" "
            "href=\"img/\" href=\"#top\" <a name=\"top\">");
  EXPECT_EQ(results_.linkedPages, (Rows{u"about.html", u"up.htm#part"}));
  EXPECT_EQ(results_.linkedMwFiles, (Rows{u"data.mwx"}));
  // INDEX.HTM lands here because the extension is compared with its case. The anchor #top is filed
  // as found because the page itself holds name="top".
  EXPECT_EQ(results_.linkedOtherFiles, (Rows{u"INDEX.HTM", u"img/", u"#top"}));
}

TEST_F(LinkCheckTest, SrcAndBackgroundEdgeCases) {
  // The second row expects nothing: upper case, single quotes and blanks around the equals sign
  // each keep a value from being recognised.
  struct Case {
    std::string html;
    Rows targets;
  } cases[] = {
      {"<img data-src=\"p.gif\">", {u"p.gif"}},         // found inside longer names
      {"<img SRC=\"p.gif\" src='q.gif' src = \"q.gif\">", {}},
      {"src=\"\"", {u""}},
      {"src=\"p.gif\" src=\"unclosed", {u"p.gif", u""}},  // one empty target, then the end
      {"background=\"p.gif\"", {u"p.gif"}},
  };
  for (const Case& c : cases) {
    CheckPage(c.html);
    EXPECT_EQ(Targets(), c.targets) << c.html;
  }
}

TEST_F(LinkCheckTest, MouseOverEdgeCases) {
  // The expected target is the first single-quoted text after the first comma, even beyond the
  // attribute's closing quote, as with p.gif. With a comma but no quoted text, as in f(1, 2), one
  // empty target is expected.
  struct Case {
    std::string html;
    Rows targets;
  } cases[] = {
      {"onmouseover=\"swap(this,'img/on.gif')\"", {u"img/on.gif"}},
      {"onmouseover=\"f('a','','img/on.gif',1)\"", {u""}},
      {"onmouseover=\"hide()\" x, y 'p.gif' z", {u"p.gif"}},
      {"onmouseover=\"hide()\" onmouseover=\"g(1,'q.gif')\"", {u"q.gif"}},
      {"onmouseover=\"f(1, 2)\"", {u""}},
      {"onMouseOver=\"swap(this,'p.gif')\"", {}},
  };
  for (const Case& c : cases) {
    CheckPage(c.html);
    EXPECT_EQ(Targets(), c.targets) << c.html;
  }
}

TEST_F(LinkCheckTest, HrefValues) {
  // Three # signs end a target and three & signs separate two, while a single & stays in the name.
  // The rows with ".." but no "../" lose their first two characters: "x..y.htm" comes to ".y.htm".
  struct Case {
    std::string html;
    Rows reached;  // in the order RecordLink got them
  } cases[] = {
      {"href=\"a.htm###note\"", {u"a.htm"}},
      {"href=\"###\"", {u""}},
      {"href=\"a.htm&&&b.htm\"", {u"a.htm", u"b.htm"}},
      {"href=\"a.cgi?x=1&y=2\"", {u"a.cgi?x=1&y=2"}},
      {"href=\"..\\nope.htm\"", {u"\\nope.htm"}},
      {"href=\"../nope.htm\"", {u"../nope.htm"}},
      {"href=\"x..y.htm\"", {u".y.htm"}},
      {"href=\"unclosed", {u""}},
  };
  for (const Case& c : cases) {
    CheckPage(c.html);
    EXPECT_EQ(Targets(), c.reached) << c.html;
  }
}

TEST_F(LinkCheckTest, StyleSheetPiecesBecomeTargets) {
  // Each "&" ends a piece, and the name is what stands before its "#". The text after the last "&"
  // gives no target, so img/d.gif is not expected although the file exists.
  site_.Write("site.css", "x&img/a.gif#&img/b.gif#&..\\c.gif#&img/d.gif#\n");
  CheckPage("<link href=\"site.css\">");
  // site.css, the empty name of the piece "x", img/a.gif, img/b.gif, \c.gif.
  EXPECT_EQ(results_.linkTargets, (Rows{u"site.css", u"", u"img/a.gif", u"img/b.gif"}));
  EXPECT_EQ(results_.missingTargets, (Rows{u"\\c.gif"}));
}

TEST_F(LinkCheckTest, StyleSheetsInSubfoldersAndCaseCounts) {
  // No css/p.gif is written, so p.gif is found only because names in a style sheet are judged from
  // the site folder, not from the sheet's own.
  site_.Write("css/site.css", "p.gif#&");
  site_.Write("SITE.CSS", "q.gif#&");
  CheckPage("href=\"css/site.css\" href=\"css\\site.css\" href=\"SITE.CSS\"");
  // The two spellings of one sheet are filed as separate targets. q.gif is absent because SITE.CSS
  // in capitals is not read as a style sheet.
  EXPECT_EQ(results_.linkTargets, (Rows{u"css/site.css", u"p.gif", u"css\\site.css", u"SITE.CSS"}));
}

TEST_F(LinkCheckTest, StyleSheetThatCannotBeOpenedIsReportedNotFatal) {
  site_.Write("site.css", "p.gif#&");
  // The query stays part of the name, so site.css is not opened and its p.gif never appears. The
  // logo.gif after both failures shows that the scan continues.
  CheckPage("href=\"site.css?v=2\" href=\"gone.css\" href=\"logo.gif\"");
  EXPECT_EQ(results_.missingTargets, (Rows{u"site.css?v=2", u"gone.css"}));
  EXPECT_EQ(results_.linkTargets, (Rows{u"logo.gif"}));
}

TEST_F(LinkCheckTest, SameStyleSheetFromTwoPages) {
  site_.Write("site.css", "p.gif#&gone.gif#&");
  site_.Write("a.htm", "href=\"site.css\"");
  site_.Write("b.htm", "href=\"site.css\"");
  Run({{u"a.htm", true}, {u"b.htm", true}});
  // Found targets are filed once for the whole run, but the sheet's missing gone.gif is reported
  // again for the second page.
  EXPECT_EQ(results_.linkTargets, (Rows{u"site.css", u"p.gif"}));
  EXPECT_EQ(results_.missingTargets, (Rows{u"gone.gif", u"gone.gif"}));
  EXPECT_EQ(results_.pagesWithMissing, (Rows{u"a.htm", u"b.htm"}));
}

TEST_F(LinkCheckTest, AnchorsBelongToTheirOwnPage) {
  site_.Write("a.htm", "<a name=\"top\"> href=\"#top\"");
  site_.Write("b.htm", "href=\"#top\"");
  Run({{u"a.htm", true}, {u"b.htm", true}});
  // The same text ends up in both lists: a.htm has the anchor and b.htm does not, so an earlier
  // success does not carry over.
  EXPECT_EQ(results_.linkTargets, (Rows{u"#top"}));
  EXPECT_EQ(results_.missingTargets, (Rows{u"#top"}));
  EXPECT_EQ(results_.pagesWithMissing, (Rows{u"b.htm"}));
}

TEST_F(LinkCheckTest, MissingPagesBeepShowAndTheRunGoesOn) {
  site_.Write("b.htm", "<meta charset=\"UTF-8\"> src=\"logo.gif\"");
  Run({{u"a.htm", true}, {u"b.htm", true}, {u"c.htm", true}, {u"d.htm", false}});
  // d.htm is missing too but not selected, so it causes no notice. The missing pages add no
  // charset entry either.
  EXPECT_EQ(notice_.events, (Rows{u"beep", u"a.htmがありません。", u"beep", u"c.htmがありません。"}));
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF-8"}));
  EXPECT_EQ(results_.linkTargets, (Rows{u"logo.gif"}));
}

TEST_F(LinkCheckTest, OnlySelectedPagesInListOrderAndTheListsStartEmpty) {
  site_.Write("a.htm", "src=\"gone1.gif\"");
  site_.Write("b.htm", "src=\"gone2.gif\"");
  results_.missingTargets = {u"left over"};
  results_.pageCharsets = {u"left over"};
  Run({{u"b.htm", true}, {u"a.htm", false}});
  EXPECT_EQ(results_.missingTargets, (Rows{u"gone2.gif"}));
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF以外"}));
  // A run without pages still empties the lists, so the results of the run before do not linger.
  Run({});
  EXPECT_TRUE(results_.missingTargets.empty());
  EXPECT_TRUE(results_.pageCharsets.empty());
}

TEST_F(LinkCheckTest, UnreadablePageEndsTheRunKeepingWhatWasFiledPosix) {
  site_.Write("a.htm", "src=\"logo.gif\"");
  // A link to itself is there for the presence test (the entry exists and is
  // no folder) but cannot be opened, even by root.
  std::filesystem::create_symlink("b.htm", site_.path() / "b.htm");
  site_.Write("c.htm", "src=\"p.gif\"");
  // The exception leaves the run at b.htm: the entries of a.htm stay, and p.gif from c.htm is
  // never filed.
  EXPECT_THROW(Run({{u"a.htm", true}, {u"b.htm", true}, {u"c.htm", true}}), PlatformError);
  EXPECT_EQ(results_.linkTargets, (Rows{u"logo.gif"}));
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF以外"}));
  EXPECT_TRUE(notice_.events.empty());
}

}  // namespace
}  // namespace hlc
