// The runner's --server-check: the window's lists stay byte for byte as they
// are, the warnings come after them, and what breaks on a server sets the
// exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cli/report.h"
#include "cli/runner.h"
#include "cli/runner_test_support.h"
#include "platform/file_system.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::CurrentDirectoryGuard;
using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;
using Strings = std::vector<std::string>;

// The output with --server-check is the output without it, with the
// warnings added at the end.
void ExpectSameListsWithAndWithout(const Text& folder) {
  // Each form, plain and JSON, is run twice on the same folder, and the shorter output serves as
  // the expected beginning of the longer one.
  const Result plain = RunCli({folder});
  const Result checked = RunCli({u"--server-check", folder});
  ASSERT_GE(checked.out.size(), plain.out.size());
  EXPECT_EQ(checked.out.substr(0, plain.out.size()), plain.out);
  // The search starts on the last character of the plain output, so a newline shared by the lists
  // and the heading still counts, while a heading inside the lists does not.
  EXPECT_NE(checked.out.find("\nサーバーから見た警告 (", plain.out.size() - 1), std::string::npos);

  const Result json = RunCli({u"--json", folder});
  const Result checkedJson = RunCli({u"--json", u"--server-check", folder});
  // Without the check the JSON closes right after its last list; with it a comma and the new key
  // follow. Cutting off the closing three characters leaves the part that both outputs must share,
  // and the key has to come directly behind it.
  const std::string closing = "\n}\n";
  ASSERT_TRUE(json.out.ends_with(closing));
  const std::string lists = json.out.substr(0, json.out.size() - closing.size());
  const std::string key = lists + ",\n  \"serverWarnings\": [";
  EXPECT_EQ(checkedJson.out.substr(0, key.size()), key);
  EXPECT_TRUE(checkedJson.out.ends_with("]\n}\n"));
}

TEST(ServerCheckRunnerTest, SampleSiteKeepsItsListsByteForByte) {
  ExpectSameListsWithAndWithout(TextFromUtf8(HLC_SAMPLE_SITE));
}

TEST(ServerCheckRunnerTest, SampleSiteWarnings) {
  Result r = RunCli({u"--json", u"--server-check", TextFromUtf8(HLC_SAMPLE_SITE)});
  EXPECT_EQ(r.status, 1);
  const std::size_t key = r.out.find("  \"serverWarnings\"");
  ASSERT_NE(key, std::string::npos);
  // The comparison runs to the end of the output, so an extra warning or a key after the list
  // fails the test as well.
  EXPECT_EQ(r.out.substr(key),
            "  \"serverWarnings\": [\n"
            "    {\"page\": \"about.html\", \"line\": 0, \"kind\": 5, \"target\": \"\", "
            "\"detail\": \"文字コード (charset) の指定がありません。中身が UTF-8 なので UTF-8 として読みました\"},\n"
            "    {\"page\": \"gallery.htm\", \"line\": 14, \"kind\": 1, \"target\": \"img/mike3.png\", "
            "\"detail\": \"img/mike3.png がありません\"},\n"
            "    {\"page\": \"index.html\", \"line\": 15, \"kind\": 4, \"target\": \"img/off.gif\", "
            "\"detail\": \"通常のリンク調査はこの onmouseout の画像名を読みません\"},\n"
            "    {\"page\": \"index.html\", \"line\": 18, \"kind\": 1, \"target\": \"links.html\", "
            "\"detail\": \"links.html がありません\"}\n"
            "  ]\n"
            "}\n");
}

TEST(ServerCheckRunnerTest, WhatBreaksOnTheServerSetsTheExitStatus) {
  TempFolder site;
  // The file is logo.gif and the page asks for Logo.gif: the names differ only in case, which is
  // enough to break the link on a server that tells case apart.
  site.Write("logo.gif", "GIF");
  // The link check does not read SRC= at all, so it finds nothing missing.
  site.Write("index.htm", "<IMG SRC=\"Logo.gif\">\n<A HREF=\"http://example.org/\">x</A>\n");
  EXPECT_EQ(RunCli({site.text()}).status, 0);
  Result r = RunCli({u"--server-check", site.text()});
  EXPECT_EQ(r.status, 1);
  // Both warnings concern Logo.gif and so share one heading, while the caption counts warnings,
  // not targets. The external link is outside that count and has a list of its own.
  EXPECT_NE(r.out.find("\nサーバーから見た警告 (2)\n"
                       "  Logo.gif\n"
                       "    [サーバーに無い] Logo.gif: logo.gif しかありません (大文字・小文字が違います)\n"
                       "      index.htm 1 行目\n"
                       "    [通常の調査が読まない] 通常のリンク調査はこの書き方を読みません: SRC=\"\n"
                       "      index.htm 1 行目\n"
                       "\n外部リンク (調べていません) (1)\n"
                       "  http://example.org/\n"
                       "    index.htm 2 行目\n"),
            std::string::npos)
      << r.out;
  ExpectSameListsWithAndWithout(site.text());

  // Warnings that break nothing leave the status alone.
  site.Write("index.htm", "<img SRC=\"logo.gif\">\n<A HREF=\"http://example.org/\">x</A>\n");
  EXPECT_EQ(RunCli({u"--server-check", site.text()}).status, 0);
}

TEST(ServerCheckRunnerTest, TextNamesEachTargetOnceWithAllItsPlaces) {
  TempFolder site;
  // A navigation bar on every page: one entry per target, however many pages.
  const std::string nav = "<a href=\"Home.htm\">home</a>\n<IMG SRC=\"gone.gif\">\n";
  // Numbers from 100 to 139 all have three digits, so name order equals numeric order and the
  // places come out in a known sequence. Each page yields three warnings (Home.htm in the wrong
  // case, gone.gif missing, SRC= not read), which gives 40 x 3 = 120 in the caption.
  for (int i = 0; i < 40; ++i) site.Write("p" + std::to_string(100 + i) + ".htm", nav);
  site.Write("home.htm", "home");
  const Result r = RunCli({u"--server-check", site.text()});
  EXPECT_EQ(r.status, 1);
  const std::string text = r.out.substr(r.out.find("\nサーバーから見た警告"));
  // Everything before the first row of places: the caption, the first target and its first
  // warning.
  EXPECT_EQ(text.substr(0, text.find("      p")),
            "\nサーバーから見た警告 (120)\n"
            "  Home.htm\n"
            "    [サーバーに無い] Home.htm: home.htm しかありません (大文字・小文字が違います)\n");
  // When the first and the last find give the same position, the target has no second heading.
  for (const char* target : {"\n  Home.htm\n", "\n  gone.gif\n"}) {
    EXPECT_EQ(text.find(target), text.rfind(target)) << target;
  }
  // Four places fill a row, and a row with more to come ends in the separator.
  EXPECT_NE(text.find("      p100.htm 1 行目、p101.htm 1 行目、p102.htm 1 行目、p103.htm 1 行目、\n"),
            std::string::npos)
      << text;
  // Forty places, four to a line: ten lines under each warning; with the
  // captions, two targets and three warnings.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // The sum is 39. The blank line and the caption make 2; Home.htm takes its heading, one warning
  // and 10 rows, 12 in all; gone.gif takes a heading and two warnings of 11 lines each, 23 in all;
  // 2 more lines complete the text.
  EXPECT_EQ(lines, 2 + (2 + 10) + (1 + 2 * (1 + 10)) + 2) << text;
}

// The server warnings of the runner's JSON as rows "[kind] target <- page:line":
// one row a line, as the runner writes them.
Strings ServerWarningRows(const Result& r) {
  // The groups are page, line, kind and target in the order of the JSON; the rows built below put
  // kind and target first. A name ends at the first quote, so pages and targets in these tests
  // must not contain one.
  static const std::regex row(
      R"re(\{"page": "([^"]*)", "line": (\d+), "kind": (\d+), "target": "([^"]*)")re");
  Strings rows;
  const std::size_t key = r.out.find("\n  \"serverWarnings\": [");
  // GoogleTest's ASSERT macros need a function returning void, so the missing key is reported with
  // EXPECT and the function then leaves with no rows.
  EXPECT_NE(key, std::string::npos) << r.out << r.err;
  if (key == std::string::npos) return rows;
  const std::string warnings = r.out.substr(key);
  for (auto it = std::sregex_iterator(warnings.begin(), warnings.end(), row);
       it != std::sregex_iterator(); ++it) {
    rows.push_back("[" + (*it)[3].str() + "] " + (*it)[4].str() + " <- " + (*it)[1].str() + ":" +
                   (*it)[2].str());
  }
  return rows;
}

// The one folder's lists: the JSON up to its server warnings.
std::string OneFolderLists(const std::string& json) {
  // If there are no server warnings, find gives npos and substr returns the whole text.
  return json.substr(0, json.find(",\n  \"serverWarnings\": ["));
}

class SiteTopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Write("site/index.html", "<a href=\"about/index.html\">about</a>\n");
    temp_.Write("site/img/logo.gif", "GIF");
    temp_.Write("site/about/index.html",
                "<img src=\"../img/logo.gif\">\n<img src=\"/img/logo.gif\">\n"
                "<img src=\"../img/gone.gif\">\n<img src=\"../../outside.gif\">\n");
    temp_.Write("outside.gif", "GIF");
  }
  TempFolder temp_;
};

// Above the folder but inside the site, "../" and "/" are judged as any
// link; only what leaves the site's top is reported as leaving it.
TEST_F(SiteTopTest, LinksUpAndFromTheRootAreJudgedInsideTheSite) {
  const Text about = temp_.Join("site/about");
  const Result alone = RunCli({u"--json", u"--server-check", about});
  const Result inSite = RunCli({u"--json", u"--server-check", u"--site-top", temp_.Join("site"), about});
  EXPECT_EQ(ServerWarningRows(alone),
            (Strings{"[2] ../img/logo.gif <- index.html:1", "[1] /img/logo.gif <- index.html:2",
                     "[2] ../img/gone.gif <- index.html:3", "[2] ../../outside.gif <- index.html:4"}))
      << alone.out;
  EXPECT_EQ(ServerWarningRows(inSite),
            (Strings{"[1] ../img/gone.gif <- index.html:3", "[2] ../../outside.gif <- index.html:4"}))
      << inSite.out;
  EXPECT_EQ(inSite.status, 1);
  EXPECT_EQ(OneFolderLists(inSite.out), OneFolderLists(alone.out));

  // The site served below the server's root: "/" is then outside it.
  const Result shop = RunCli({u"--json", u"--server-check", u"--site-top", temp_.Join("site"),
                              u"--site-path", u"/shop/", about});
  const Strings rows = ServerWarningRows(shop);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "[2] /img/logo.gif <- index.html:2"), rows.end())
      << shop.out;
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "[2] ../img/logo.gif <- index.html:1"), rows.end())
      << shop.out;
}

// The top may be the folder itself, given as a relative name.
TEST_F(SiteTopTest, TheFolderItselfRelativeToTheCurrentOne) {
  CurrentDirectoryGuard guard;
  // The runs below use relative names, which works for all of them because RunCli restores this
  // directory after each run.
  ChangeCurrentDirectory(temp_.Join("site"));
  const Result r = RunCli({u"--json", u"--server-check", u"--site-top", u".", u"about"});
  EXPECT_EQ(r.status, 1) << r.err;
  const Result same = RunCli({u"--json", u"--server-check", u"--site-top", u"about", u"about"});
  EXPECT_EQ(same.status, 1) << same.err;
  // Naming the folder as its own top must give the same warnings as naming no top at all.
  EXPECT_EQ(ServerWarningRows(same), ServerWarningRows(RunCli({u"--json", u"--server-check", u"about"})));
}

TEST_F(SiteTopTest, ATopThatIsNotAboveTheFolderIsRefused) {
  temp_.MakeFolder("other");
  const Text about = temp_.Join("site/about");
  // A folder beside the site, a folder beside the checked one, a name that does not exist and a
  // file: none of them contains site/about, so each ends with status 2, an empty output and a
  // message naming the refused top.
  for (const Text& top : {temp_.Join("other"), temp_.Join("site/img"), temp_.Join("none"),
                          temp_.Join("site/index.html")}) {
    const Result r = RunCli({u"--server-check", u"--site-top", top, about});
    EXPECT_EQ(r.status, 2) << Utf8FromText(top);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(Utf8FromText(ShownName(top))), std::string::npos) << r.err;
  }
}

// Each folder's own lists stay as they are whatever the site's options.
TEST(ServerCheckRunnerTest, EveryFolderOfASiteKeepsItsOwnLists) {
  TempFolder temp;
  temp.Write("index.html", "<img src=\"event/2015/june/resource/z.jpg\">\n<a href=\"/img/y.gif\">y</a>\n");
  temp.Write("event/2015/june/index.html",
             "<img src=\"resource/x.jpg\">\n<img src=\"../../../img/y.gif\">\n");
  temp.Write("event/2015/june/resource/x.jpg", "JPG");
  temp.Write("event/2015/june/resource/z.jpg", "JPG");
  temp.Write("img/y.gif", "GIF");
  // Some of these folders hold a page themselves, others only subfolders or images, so the
  // comparison also covers runs on folders without a page of their own.
  for (const char* folder : {"", "event", "event/2015", "event/2015/june", "event/2015/june/resource", "img"}) {
    const Text path = *folder ? temp.Join(folder) : temp.text();
    const Result plain = RunCli({u"--json", path});
    const Result checked = RunCli({u"--json", u"--server-check", u"--site-top", temp.text(), path});
    const Result shop = RunCli({u"--json", u"--server-check", u"--site-top", temp.text(),
                                u"--site-path", u"/shop/", path});
    // Dropping the last three characters, the closing "\n}\n", ends the plain output where
    // OneFolderLists cuts the checked one: just before the comma that leads to the server
    // warnings.
    EXPECT_EQ(plain.out.substr(0, plain.out.size() - 3), OneFolderLists(checked.out)) << folder;
    EXPECT_EQ(OneFolderLists(shop.out), OneFolderLists(checked.out)) << folder;
  }
}

TEST(ServerCheckRunnerTest, SiteTopUsageErrors) {
  struct Case {
    std::vector<Text> arguments;
    const char* message;
  };
  // An option without its value, two options given without the one they depend on, and a site path
  // that lacks its slashes. Messages are compared as a beginning only, so an entry may stop before
  // the end of the sentence.
  const Case cases[] = {
      {{u"--server-check", u"--site-top"}, "--site-top の後に値がありません。"},
      {{u"--site-top", u"."}, "--site-top は --server-check と一緒に指定してください。"},
      {{u"--site-path", u"/shop/"}, "--site-path は --site か --site-top と一緒に指定してください。"},
      {{u"--server-check", u"--site-top", u".", u"--site-path", u"shop"},
       "--site-path には「/」で始まり「/」で終わるパスを"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.arguments);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(std::string("htmllinkcheck-cli: ") + c.message)) << r.err;
  }
}

}  // namespace
}  // namespace hlc::cli
