// The runner's --server-check: the window's lists stay byte for byte as they
// are, the warnings come after them, and what breaks on a server sets the
// exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/report.h"
#include "cli/runner.h"
#include "cli/runner_test_support.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;

// The output with --server-check is the output without it, with the
// warnings added at the end.
void ExpectSameListsWithAndWithout(const Text& folder) {
  const Result plain = RunCli({folder});
  const Result checked = RunCli({u"--server-check", folder});
  ASSERT_GE(checked.out.size(), plain.out.size());
  EXPECT_EQ(checked.out.substr(0, plain.out.size()), plain.out);
  EXPECT_NE(checked.out.find("\nサーバーから見た警告 (", plain.out.size() - 1), std::string::npos);

  const Result json = RunCli({u"--json", folder});
  const Result checkedJson = RunCli({u"--json", u"--server-check", folder});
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
  EXPECT_EQ(r.out.substr(key),
            "  \"serverWarnings\": [\n"
            "    {\"page\": \"about.html\", \"line\": 0, \"kind\": 5, \"target\": \"\", "
            "\"detail\": \"文字コード (charset) の指定がありません。中身が UTF-8 なので UTF-8 として読みました\"},\n"
            "    {\"page\": \"gallery.htm\", \"line\": 14, \"kind\": 1, \"target\": \"img/mike3.png\", "
            "\"detail\": \"img/mike3.png がありません\"},\n"
            "    {\"page\": \"index.html\", \"line\": 15, \"kind\": 4, \"target\": \"img/off.gif\", "
            "\"detail\": \"②のリンク調査はこの onmouseout の画像名を読みません\"},\n"
            "    {\"page\": \"index.html\", \"line\": 18, \"kind\": 1, \"target\": \"links.html\", "
            "\"detail\": \"links.html がありません\"}\n"
            "  ]\n"
            "}\n");
}

TEST(ServerCheckRunnerTest, WhatBreaksOnTheServerSetsTheExitStatus) {
  TempFolder site;
  site.Write("logo.gif", "GIF");
  // The link check does not read SRC= at all, so it finds nothing missing.
  site.Write("index.htm", "<IMG SRC=\"Logo.gif\">\n<A HREF=\"http://example.org/\">x</A>\n");
  EXPECT_EQ(RunCli({site.text()}).status, 0);
  Result r = RunCli({u"--server-check", site.text()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nサーバーから見た警告 (2)\n"
                       "  Logo.gif\n"
                       "    [サーバーに無い] Logo.gif: logo.gif しかありません (大文字・小文字が違います)\n"
                       "      index.htm 1 行目\n"
                       "    [②が読まない] ②のリンク調査はこの書き方を読みません: SRC=\"\n"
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
  for (int i = 0; i < 40; ++i) site.Write("p" + std::to_string(100 + i) + ".htm", nav);
  site.Write("home.htm", "home");
  const Result r = RunCli({u"--server-check", site.text()});
  EXPECT_EQ(r.status, 1);
  const std::string text = r.out.substr(r.out.find("\nサーバーから見た警告"));
  EXPECT_EQ(text.substr(0, text.find("      p")),
            "\nサーバーから見た警告 (120)\n"
            "  Home.htm\n"
            "    [サーバーに無い] Home.htm: home.htm しかありません (大文字・小文字が違います)\n");
  for (const char* target : {"\n  Home.htm\n", "\n  gone.gif\n"}) {
    EXPECT_EQ(text.find(target), text.rfind(target)) << target;
  }
  EXPECT_NE(text.find("      p100.htm 1 行目、p101.htm 1 行目、p102.htm 1 行目、p103.htm 1 行目、\n"),
            std::string::npos)
      << text;
  // Forty places, four to a line: ten lines under each warning; with the
  // captions, two targets and three warnings.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(lines, 2 + (2 + 10) + (1 + 2 * (1 + 10)) + 2) << text;
}

}  // namespace
}  // namespace hlc::cli
