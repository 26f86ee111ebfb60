/*
 * Checks the command-line runner from its arguments to its exit status, in-process. Most tests go
 * through RunCli, which gives Main two string streams and returns the status with both texts, so
 * output is compared literally. The fixture writes a small site with one missing link to disk, and
 * single tests overwrite its pages to make other cases. The rest call a piece directly: the
 * failure wrapper, Main on a stream that cannot be written, the two text encoders, and Run on the
 * sample site. Throughout, 0 means nothing broken, 1 a broken link and 2 a run that failed.
 */
#include "cli/runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <streambuf>
#include <system_error>

#include "cli/report.h"
#include "cli/runner_test_support.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::CurrentDirectoryGuard;
using hlc::testing::T;
using hlc::testing::TempFolder;

using testing::Result;
using testing::RunCli;

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The escaped bytes are 日本 in UTF-8, matching the declared charset, and are what the search
    // test looks for. gone.htm is never written, so it is the site's one missing target.
    site_.Write("index.htm",
                "<meta charset=\"UTF-8\"><img src=\"logo.gif\"><a href=\"about.html\">"
                "<a href=\"gone.htm\">\xE6\x97\xA5\xE6\x9C\xAC</a>");
    // No charset is declared here, which is why the JSON test expects "UTF以外" for this page.
    site_.Write("about.html", "<a href=\"index.htm\">back</a>");
    site_.Write("logo.gif", "GIF89a");
    // No page links to this file or to old.bak, so both belong in the unreferenced list. They do
    // not raise the exit status by themselves.
    site_.Write("orphan.png", "PNG");
    site_.Write("old.bak", "x");
  }
  TempFolder site_;
};

TEST_F(RunnerTest, JsonHasExactlyTheListsOfTheWindow) {
  // Pages are read in name order, so the link of about.html (index.htm) comes first in
  // linkTargets, followed by logo.gif and about.html from index.htm. gone.htm appears only among
  // the missing targets.
  Result r = RunCli({u"--json", u"--search", u"日本", site_.text()});
  EXPECT_EQ(r.status, 1);  // gone.htm is missing
  // The temporary folder's path is not known beforehand, so the expected text encodes it with the
  // function that the report's strings are held to.
  const std::string folder = JsonString(site_.text());
  EXPECT_EQ(r.out,
            "{\n"
            "  \"targetFolder\": " + folder + ",\n"
            "  \"pages\": [\"about.html\", \"index.htm\"],\n"
            "  \"pageCharsets\": [\"UTF以外\", \"UTF-8\"],\n"
            "  \"linkTargets\": [\"index.htm\", \"logo.gif\", \"about.html\"],\n"
            "  \"linkedPages\": [\"index.htm\", \"about.html\"],\n"
            "  \"linkedMwFiles\": [],\n"
            "  \"linkedOtherFiles\": [\"logo.gif\"],\n"
            "  \"missingTargets\": [\"gone.htm\"],\n"
            "  \"pagesWithMissing\": [\"index.htm\"],\n"
            "  \"missingPages\": [],\n"
            "  \"error\": null,\n"
            "  \"unreferencedFiles\": [\"old.bak\", \"orphan.png\"],\n"
            "  \"searchHits\": [\"index.htm\", \"---end---\"],\n"
            "  \"searchError\": null\n"
            "}\n");
}

TEST_F(RunnerTest, MaskAndCleanSite) {
  // Overwriting the page drops the link to gone.htm, so nothing is missing and the status falls to
  // 0 although two files are still unreferenced.
  site_.Write("index.htm", "<img src=\"logo.gif\">");
  Result r = RunCli({u"--json", u"--mask", u"*.bak;*.png", site_.text()});
  EXPECT_EQ(r.status, 0) << r.out;
  // The list ends in a newline and no comma: without --search it is the last entry of the object,
  // and the search keys are left out rather than written as null.
  EXPECT_NE(r.out.find("\"unreferencedFiles\": [\"old.bak\", \"orphan.png\"]\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("searchHits"), std::string::npos);
}

TEST_F(RunnerTest, PlainReportUsesTheWindowsCaptions) {
  Result r = RunCli({site_.text()});
  EXPECT_EQ(r.status, 1);
  // The counts follow from SetUp: pages index.htm and about.html are linked, logo.gif is the one
  // other file, and old.bak and orphan.png are unused.
  for (const char* heading : {"ＨＴＭＬへのリンク (2)", "その他のリンク (1)", "調査対象の中の不用ファイル (2)",
                              "gone.htm  <-  index.htm"}) {
    EXPECT_NE(r.out.find(heading), std::string::npos) << heading << "\n" << r.out;
  }
}

// A page's link can hold any character: the plain report shows control
// characters rather than hand them to the terminal.
TEST_F(RunnerTest, PlainReportSendsNoControlCharacter) {
  site_.Write("index.htm", "<img src=\"\x1B]0;owned\x07\x1B[2J.gif\">");
  Result r = RunCli({site_.text()});
  EXPECT_NE(r.out.find("  \\x1B]0;owned\\x07\\x1B[2J.gif  <-  index.htm\n"), std::string::npos)
      << r.out;
  // Only ESC and BEL are looked for, as the report's own newlines are control characters too.
  EXPECT_EQ(r.out.find_first_of("\x1B\x07"), std::string::npos);
}

TEST_F(RunnerTest, UnreadablePageIsAFailureAndTheListsSoFarStayPosix) {
  site_.Write("index.htm", "<img src=\"logo.gif\"><link href=\"x.css\">");
  // The link names itself, so opening it fails with a loop error whatever rights the user running
  // the test has; permission bits would not stop root.
  std::filesystem::create_symlink("b.htm", site_.path() / "b.htm");
  Result r = RunCli({u"--json", site_.text()});
  // A page that cannot be read outranks missing links: the status is 2, yet the JSON is still
  // written with the lists gathered up to that page.
  EXPECT_EQ(r.status, 2);
  // about.html comes first, then b.htm fails: index.htm is never read.
  EXPECT_NE(r.out.find("\"linkTargets\": [\"index.htm\"]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"error\": \"ファイル "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("は開けません。"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, UsageMistakesAndMissingFolder) {
  // An unknown option, an option without its value and a second folder: each must leave the output
  // stream empty, so that a script never takes a usage message for a report.
  for (const std::vector<Text>& args : std::vector<std::vector<Text>>{
           {u"--bogus"}, {u"--mask"}, {u"a", u"b"}}) {
    Result r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
  // The message shows the absolute path, so the expected text is built with AbsolutePath instead
  // of the argument as given.
  Result r = RunCli({site_.Join("nope")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("htmllinkcheck-cli: フォルダ " + Utf8FromText(AbsolutePath(site_.Join("nope"))) +
                       " に移れません。 見つかりません\n"),
            std::string::npos)
      << r.err;
  // A path that exists but is a file gets its own reason, different from that of a path that is
  // not there.
  site_.Write("file.txt", "x");
  r = RunCli({site_.Join("file.txt")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("file.txt に移れません。 フォルダではありません\n"), std::string::npos) << r.err;
  // 0 and 4097 lie just outside the two ends of the accepted range 1 to 4096; x is no number at
  // all.
  for (const char16_t* count : {u"0", u"4097", u"99999", u"x"}) {
    r = RunCli({u"--jobs", count});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--jobs には 1 から 4096 までの整数を指定してください: " + Utf8FromText(count)),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(RunCli({u"--help"}).status, 0);
}

// Whatever a run fails with ends it with a message and status 2, never
// with the process.
TEST(RunReportingFailuresTest, EveryFailureIsAMessageAndTwo) {
  // PlatformError is shown with its own text and bad_alloc with a fixed sentence. For system_error
  // the expected text asks the same error code for its message, since that wording differs between
  // standard libraries.
  const struct {
    std::function<void()> fail;
    std::string said;
  } cases[] = {
      {[] { throw PlatformError(u"フォルダ x に移れません。"); },
       "htmllinkcheck-cli: フォルダ x に移れません。\n"},
      {[] { throw std::bad_alloc(); },
       "htmllinkcheck-cli: メモリが足りないため、処理を最後まで続けられませんでした。\n"},
      {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
       "htmllinkcheck-cli: 処理を最後まで続けられませんでした。 " +
           std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    // The body returns 0 if nothing is thrown, so a 2 can only come from the wrapper having caught
    // the exception.
    EXPECT_EQ(RunReportingFailures(err, [&]() -> int {
                c.fail();
                return 0;
              }),
              2);
    EXPECT_EQ(err.str(), c.said);
  }
}

// A stream whose every write fails, as a full disk or a closed pipe does.
class FailingBuffer : public std::streambuf {
 protected:
  // No buffer area is set, so each single character comes here, while strings go through xsputn.
  // Both must fail for every kind of write to put the stream into its bad state.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A report that cannot be written is a failure, said on the error stream,
// however clean the site.
TEST(RunnerOutputTest, OutputThatCannotBeWrittenIsAFailure) {
  TempFolder site;
  site.Write("index.htm", "<img src=\"a.gif\">");
  site.Write("a.gif", "x");
  for (const std::vector<Text>& arguments : std::vector<std::vector<Text>>{
           {site.text()},
           {u"--json", site.text()},
           {u"--site", site.text()},
           {u"--site", u"--json", site.text()},
           {u"--help"},
           {u"--version"}}) {
    // The same arguments must first succeed on a working stream; only then does the 2 below show
    // that the failed write caused it.
    ASSERT_EQ(RunCli(arguments).status, 0) << Utf8FromText(arguments[0]);
    // Main is called without RunCli here, so the test itself has to put the current directory
    // back.
    CurrentDirectoryGuard guard;
    FailingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(Main(arguments, out, err), 2) << Utf8FromText(arguments[0]);
    EXPECT_EQ(err.str(), "htmllinkcheck-cli: 結果を書き出せません。\n")
        << Utf8FromText(arguments[0]);
  }
}

TEST(PrintedTextTest, ControlCharactersAreShownNotSent) {
  EXPECT_EQ(PrintedText(u"写真 a.gif"), "写真 a.gif");
  // Tab, DEL and the C1 control U+009B each become \x and two hex digits; the Japanese text and
  // the space above pass unchanged.
  EXPECT_EQ(PrintedText(u"a\tb\x7F\u009Bc"), "a\\x09b\\x7F\\x9Bc");
}

TEST(JsonStringTest, EscapesAndLoneSurrogates) {
  EXPECT_EQ(JsonString(u"a\"b\\c\n\x01日"), "\"a\\\"b\\\\c\\n\\u0001日\"");
  EXPECT_EQ(JsonString(Text(u"x") + char16_t(0xDC80)), "\"x\\udc80\"");
  EXPECT_EQ(JsonString(u"\U0001F600"), "\"\xF0\x9F\x98\x80\"");
}

}  // namespace
}  // namespace hlc::cli

namespace hlc::cli {
namespace {

// The sample site that README's run command opens: its lists are documented
// in examples/README.md, and a change in the engine that moves any of them
// shows here.
TEST(SampleSiteTest, GivesTheDocumentedLists) {
  CurrentDirectoryGuard guard;
  Options options;
  options.folder = TextFromUtf8(HLC_SAMPLE_SITE);
  options.search = u"ミケ";
  std::ostringstream notices;
  const Outcome o = cli::Run(options, notices);
  using Rows = std::vector<Text>;
  EXPECT_EQ(o.pages, (Rows{u"about.html", u"diary.html", u"english.html", u"gallery.htm", u"index.html"}));
  // One row per page, in the order of o.pages: the second, UTF-8, belongs to diary.html.
  EXPECT_EQ(o.links.pageCharsets, (Rows{u"UTF以外", u"UTF-8", u"UTF以外", u"UTF以外", u"UTF-8"}));
  // Links are listed as the pages write them, so index.html and index.html#top are two rows.
  EXPECT_EQ(o.links.linkedPages, (Rows{u"index.html", u"index.html#top", u"gallery.htm", u"diary.html",
                                       u"about.html", u"english.html"}));
  EXPECT_EQ(o.links.linkedMwFiles, (Rows{u"yume.mw"}));
  EXPECT_EQ(o.links.linkedOtherFiles,
            (Rows{u"img/mike2.png", u"style.css", u"", u"img/bg.gif", u"img/line.gif", u"img/icon.gif",
                  u"img/mike1.png", u"#top", u"logo.gif", u"swap.js", u"img/off.gif", u"img/on.gif"}));
  EXPECT_EQ(o.links.missingTargets, (Rows{u"img/mike3.png", u"links.html"}));
  EXPECT_EQ(o.links.pagesWithMissing, (Rows{u"gallery.htm", u"index.html"}));
  EXPECT_EQ(o.unreferencedFiles, (Rows{u"hoshi.mw", u"mike_old.gif", u"old.bak"}));
  EXPECT_EQ(o.searchHits, (Rows{u"diary.html", u"gallery.htm", u"index.html", u"---end---"}));
  EXPECT_FALSE(o.error);
  EXPECT_TRUE(o.missingPages.empty());
}

}  // namespace
}  // namespace hlc::cli
