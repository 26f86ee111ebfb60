// The runner's --site with --external: the links of every page of the site
// to other sites, each checked once against the test's own server on
// 127.0.0.1 and reported with every page and line that names it.
#include <gtest/gtest.h>

#include <string>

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

class SiteExternalTest : public ::testing::Test {
 protected:
  SiteExternalTest()
      : server_([](const Request& r) {
          if (r.path == "/gone") return Reply{404, {}, ""};
          return Reply{200, {}, "ok"};
        }) {
    site_.Write("index.html", "<a href=\"" + server_.Url("/ok") + "\">ok</a>\n<a href=\"sub/a.html\">a</a>\n");
    site_.Write("sub/a.html", "<a href=\"" + server_.Url("/ok") + "\">ok</a>\n<img src=\"" +
                                  server_.Url("/gone") + "\">\n");
  }

  // The runner with the user's cache folder in the test's own folder and no
  // proxy, both put back afterwards.
  Result Run(std::vector<Text> arguments) {
#ifdef _WIN32
    EnvironmentGuard cache("LOCALAPPDATA", home_.path().string());
#else
    EnvironmentGuard cache("XDG_CACHE_HOME", home_.path().string());
#endif
    EnvironmentGuard proxy("no_proxy", "*");
    arguments.push_back(site_.text());
    return RunCli(arguments);
  }

  TempFolder site_, home_;
  TestServer server_;
};

TEST_F(SiteExternalTest, EachLinkOnceWithThePlacesOfTheWholeSite) {
  const Result r = Run({u"--site", u"--json", u"--server-check", u"--external"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string ok = server_.Url("/ok"), gone = server_.Url("/gone");
  EXPECT_NE(r.out.find(
                "    \"externalLinks\": [\n"
                "      {\"target\": \"" + gone + "\", \"result\": \"broken\", \"status\": 404, \"detail\": "
                "\"ページがありません (404)\", \"newAddress\": null, \"fromCache\": false, \"uses\": "
                "[{\"page\": \"sub/a.html\", \"line\": 2}]},\n"
                "      {\"target\": \"" + ok + "\", \"result\": \"ok\", \"status\": 200, \"detail\": \"\", "
                "\"newAddress\": null, \"fromCache\": false, \"uses\": [{\"page\": \"index.html\", \"line\": 1}, "
                "{\"page\": \"sub/a.html\", \"line\": 1}]}\n"
                "    ],\n"
                "    \"errors\": []\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(server_.requests().size(), 2u);  // each address once

  const Result text = Run({u"--site", u"--server-check", u"--external"});
  EXPECT_EQ(text.out.find("外部リンク (調べていません)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  " + gone + "\n    [壊れている] ページがありません (404)\n"
                          "      sub/a.html 2 行目\n"),
            std::string::npos)
      << text.out;
}

TEST_F(SiteExternalTest, WithoutTheOptionNothingAsksTheNetwork) {
  const Result r = Run({u"--site", u"--json", u"--server-check"});
  EXPECT_EQ(r.out.find("externalLinks"), std::string::npos);
  EXPECT_EQ(server_.requests().size(), 0u);
}

// The walk reads the links to other sites whether or not the server's
// warnings are asked for; without --server-check they are left out.
TEST_F(SiteExternalTest, TheSiteNeedsNoServerCheckForItsExternalLinks) {
  const Result r = Run({u"--site", u"--json", u"--external"});
  EXPECT_EQ(r.status, 1) << r.err;  // the 404
  EXPECT_NE(r.out.find("\"result\": \"broken\", \"status\": 404"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("serverWarnings"), std::string::npos) << r.out;
  EXPECT_EQ(server_.requests().size(), 2u);

  const Result text = Run({u"--site", u"--external"});
  EXPECT_EQ(text.out.find("サーバーから見た警告"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("[壊れている] ページがありません (404)"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace hlc::cli
