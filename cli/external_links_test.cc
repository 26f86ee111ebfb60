// The runner's --external: the links of the pages to other sites checked
// against the test's own server on 127.0.0.1, in the JSON and the text,
// broken ones in the exit status, the cache of a second run; and without
// the option nothing asks the network anything.
#include <gtest/gtest.h>

#include <string>

#include "cli/runner.h"
#include "cli/runner_test_support.h"
#include "external/environment_guard.h"
#include "external/test_server.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using external::testing::EnvironmentGuard;
using external::testing::Reply;
using external::testing::Request;
using external::testing::TestServer;
using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;

// Each test gets its own server, site folder and cache folder, so the request count starts at zero
// and no result kept by one test is found by another.
class ExternalRunnerTest : public ::testing::Test {
 protected:
  ExternalRunnerTest()
      : server_([](const Request& r) {
          if (r.path == "/gone") return Reply{404, {}, ""};
          if (r.path == "/old") return Reply{301, {{"Location", "/new"}}, ""};
          // /new has no rule of its own and ends here with 200, as /ok does. That is why the moved
          // link is expected with status 200 and not with the 301 of /old.
          return Reply{200, {}, "ok"};
        }) {}

  // A page that links to the server: lines 2 to 5.
  void WriteSite(bool withBroken) {
    std::string page = "<html><body>\n<a href=\"" + server_.Url("/ok") + "\">ok</a>\n";
    page += "<a href=\"" + server_.Url("/old") + "\">old</a>\n";
    page += "<a href=\"mailto:someone@example.org\">mail</a>\n";
    if (withBroken) page += "<img src=\"" + server_.Url("/gone") + "\">\n";
    // A second link to an address already on the page: it must add a place to that link's row, not
    // a row or a request of its own.
    page += "<a href=\"" + server_.Url("/ok") + "\">again</a>\n</body></html>\n";
    site_.Write("index.html", page);
  }

  // The runner with the user's cache folder in the test's own folder and no
  // proxy, both put back afterwards.
  Result Run(std::vector<Text> arguments) {
#ifdef _WIN32
    EnvironmentGuard cache("LOCALAPPDATA", home_.path().string());
#else
    EnvironmentGuard cache("XDG_CACHE_HOME", home_.path().string());
#endif
    // The guards are locals of this function, so the changed environment covers the whole of
    // RunCli and ends with it.
    EnvironmentGuard proxy("no_proxy", "*");
    // The folder goes last, so callers pass options only; a list that ended in an option still
    // waiting for its value would swallow the folder.
    arguments.push_back(site_.text());
    return RunCli(arguments);
  }

  // home_ lasts as long as the test, not just one Run, so a second Run in the same test finds the
  // cache that the first one left.
  TempFolder site_, home_;
  TestServer server_;
};

TEST_F(ExternalRunnerTest, WithoutTheOptionNothingAsksTheNetwork) {
  WriteSite(true);
  // JSON with the server check, text with the server check, and the bare link check: the server
  // check reads the external links too, yet must not fetch them.
  for (const auto& arguments : {std::vector<Text>{u"--json", u"--server-check"},
                                std::vector<Text>{u"--server-check"}, std::vector<Text>{}}) {
    const Result r = Run(arguments);
    EXPECT_EQ(r.out.find("externalLinks"), std::string::npos);
    EXPECT_EQ(r.out.find("外部リンクの確認"), std::string::npos);
  }
  // The server counts over all three runs, so one request from any of them fails this.
  EXPECT_EQ(server_.requests().size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "htmllinkcheck"));
}

TEST_F(ExternalRunnerTest, TheJsonSaysWhatBecameOfEachLinkWithItsPlaces) {
  WriteSite(true);
  const Result r = Run({u"--json", u"--server-check", u"--external"});
  EXPECT_EQ(r.status, 1) << r.err;  // the broken one
  const std::string ok = server_.Url("/ok"), old = server_.Url("/old"), gone = server_.Url("/gone");
  // The rows stand in the order in which the page first names each link. The moved link carries
  // the status of its new address, and the mail address, never fetched, has status 0.
  const std::string expected =
      "  \"externalLinks\": [\n"
      "    {\"target\": \"" + ok + "\", \"result\": \"ok\", \"status\": 200, \"detail\": \"\", "
      "\"newAddress\": null, \"fromCache\": false, \"uses\": [{\"page\": \"index.html\", \"line\": 2}, "
      "{\"page\": \"index.html\", \"line\": 6}]},\n"
      "    {\"target\": \"" + old + "\", \"result\": \"moved\", \"status\": 200, \"detail\": "
      "\"移転しました: " + server_.Url("/new") + "\", \"newAddress\": \"" + server_.Url("/new") +
      "\", \"fromCache\": false, \"uses\": [{\"page\": \"index.html\", \"line\": 3}]},\n"
      "    {\"target\": \"mailto:someone@example.org\", \"result\": \"notFetched\", \"status\": 0, "
      "\"detail\": \"http と https のほかは確かめません\", \"newAddress\": null, \"fromCache\": false, "
      "\"uses\": [{\"page\": \"index.html\", \"line\": 4}]},\n"
      "    {\"target\": \"" + gone + "\", \"result\": \"broken\", \"status\": 404, \"detail\": "
      "\"ページがありません (404)\", \"newAddress\": null, \"fromCache\": false, \"uses\": "
      "[{\"page\": \"index.html\", \"line\": 5}]}\n"
      "  ]\n}\n";
  // Only the tail is compared, down to the closing brace, which also fixes "externalLinks" as the
  // object's last key.
  ASSERT_TRUE(r.out.ends_with(expected)) << r.out;
  // The server check's own list stays, with the external links in it.
  EXPECT_NE(r.out.find("\"serverWarnings\": ["), std::string::npos);

}

// The link check itself counts an address as a missing file, so a page
// with external links ends in 1 anyway; the broken ones count on their own.
TEST(ExternalRunnerStatusTest, ABrokenExternalLinkIsAOne) {
  // With nothing else filled in, the statuses below can come from the external links alone.
  Outcome outcome;
  EXPECT_EQ(ExitStatus(outcome), 0);
  outcome.externalLinks.emplace();
  external::ExternalLink link{u"http://a.test/", {{u"a.html", 1}}, {}};
  for (auto status : {external::LinkStatus::kOk, external::LinkStatus::kMoved,
                      external::LinkStatus::kUnreachable, external::LinkStatus::kSlow,
                      external::LinkStatus::kNotFetched, external::LinkStatus::kUnchecked}) {
    link.result.status = status;
    // The list is replaced on each turn, so each status is judged on its own.
    outcome.externalLinks->links = {link};
    EXPECT_EQ(ExitStatus(outcome), 0) << external::StatusName(status);
  }
  link.result.status = external::LinkStatus::kBroken;
  // Added behind the unchecked link left from the loop: one broken link among others is enough.
  outcome.externalLinks->links.push_back(link);
  EXPECT_EQ(ExitStatus(outcome), 1);
}

TEST_F(ExternalRunnerTest, TheTextListsTheCheckedLinksInPlaceOfTheUncheckedOnes) {
  WriteSite(true);
  const Result r = Run({u"--server-check", u"--external"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.find("外部リンク (調べていません)"), std::string::npos) << r.out;
  const std::string gone = server_.Url("/gone");
  // Of the four different targets the mail address is not counted, which leaves /ok, /old and
  // /gone, with /ok once although the page links to it twice. The two problems are the moved /old
  // and the broken /gone.
  EXPECT_NE(r.out.find("\n外部リンクの確認 (3 件、うち問題 2 件; この実行で確かめた 3 件、前回までの結果 0 件)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  " + gone + "\n    [壊れている] ページがありません (404)\n"
                       "      index.html 5 行目\n"),
            std::string::npos)
      << r.out;
  // Without --external the external links stay listed, unchecked.
  EXPECT_NE(Run({u"--server-check"}).out.find("外部リンク (調べていません)"), std::string::npos);
}

TEST_F(ExternalRunnerTest, ASecondRunTakesTheCacheAndARecheckAsksAgain) {
  WriteSite(true);
  // The counts below mean nothing unless this first run went through and filled the cache.
  ASSERT_EQ(Run({u"--json", u"--server-check", u"--external"}).status, 1);
  const std::size_t asked = server_.requests().size();
  // /old takes two requests because its redirect is followed, the two links to /ok share one, and
  // the mail address takes none.
  EXPECT_EQ(asked, 4u);  // HEAD /ok, /old, /new, /gone
  const Result second = Run({u"--json", u"--server-check", u"--external"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(server_.requests().size(), asked);
  // Broken results are kept in the cache as well, with their status and detail, and differ only in
  // "fromCache".
  EXPECT_NE(second.out.find("\"result\": \"broken\", \"status\": 404, \"detail\": \"ページがありません (404)\", "
                            "\"newAddress\": null, \"fromCache\": true"),
            std::string::npos)
      << second.out;
  Run({u"--json", u"--server-check", u"--external", u"--recheck"});
  // The server's count runs on: 4 requests from the first run, none from the second and 4 more
  // from this one make 8.
  EXPECT_EQ(server_.requests().size(), 2 * asked);
}

TEST(ExternalRunnerOptionsTest, TheOptionsAndTheirMistakes) {
  Text error;
  // All the numbers differ from the defaults tested further down, so an option that was read but
  // not stored would show.
  auto options = ParseArguments({u"--server-check", u"--external", u"--timeout", u"3",
                                 u"--total-timeout", u"60", u"--connections", u"4",
                                 u"--per-host", u"1", u"--recheck"},
                                error);
  ASSERT_TRUE(options) << Utf8FromText(error);
  EXPECT_TRUE(options->external);
  EXPECT_TRUE(options->externalOptions.recheck);
  // The option is in seconds and the setting in milliseconds: 3 becomes 3000.
  EXPECT_EQ(options->externalOptions.check.requestTimeoutMs, 3000);
  EXPECT_EQ(options->externalOptions.check.runTimeoutMs, 60000);
  EXPECT_EQ(options->externalOptions.check.maxConnections, 4);
  EXPECT_EQ(options->externalOptions.check.maxPerHost, 1);
  // Defaults.
  options = ParseArguments({u"--server-check", u"--external"}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->externalOptions.check.requestTimeoutMs, 15000);
  EXPECT_EQ(options->externalOptions.check.maxConnections, 16);
  EXPECT_EQ(options->externalOptions.check.maxPerHost, 2);
  EXPECT_FALSE(options->externalOptions.recheck);

  struct Mistake {
    std::vector<Text> arguments;
    const char* message;
  };
  // An option's value is judged while the arguments are read, its need for --external only after
  // the last one. So "--timeout 5" passes the range check and is then refused for the missing
  // --external, while "--timeout 0" is refused for its range.
  const Mistake mistakes[] = {
      {{u"--external"}, "--external は --server-check か --site と一緒に指定してください。"},
      {{u"--server-check", u"--recheck"}, "--recheck は --external と一緒に指定してください。"},
      {{u"--server-check", u"--timeout", u"5"}, "--timeout は --external と一緒に指定してください。"},
      {{u"--server-check", u"--external", u"--timeout", u"0"},
       "--timeout には 1 から 3600 までの整数を指定してください: 0"},
      {{u"--server-check", u"--external", u"--per-host", u"x"},
       "--per-host には 1 から 16 までの整数を指定してください: x"},
      {{u"--server-check", u"--external", u"--connections"}, "--connections の後に値がありません。"},
  };
  for (const Mistake& m : mistakes) {
    // Cleared so that the message of the case before cannot stand in for one that was not set.
    error.clear();
    EXPECT_FALSE(ParseArguments(m.arguments, error));
    EXPECT_EQ(Utf8FromText(error), m.message);
  }
  // The same mistake through the whole runner: it ends in 2 before any folder is read.
  const Result r = RunCli({u"--external"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace hlc::cli
